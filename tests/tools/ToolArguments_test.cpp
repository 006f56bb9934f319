/*
 * Runs the tools and the viewer as separate processes through RunTool and judges them only by exit
 * status, stdout, stderr and the files they leave. A table of bad command lines feeds a
 * parameterised test whose fixture first writes a tiny light field. Each entry's IN and OUT words
 * become paths in that fixture's scratch directory, and every run must exit with status 2, say why
 * on stderr and write nothing. Further tests check status 1 for unreadable or unwritable files,
 * how ArgumentReader splits an argv, joined values and "--" in real runs, and the help and version
 * output.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolArguments.h"
#include "ToolRun.h"

namespace {

// A command line with the words IN and OUT standing for a readable light
// field and an output path in the scratch directory.
struct BadCommandLine {
    // Picks the program for the run below: "sample" runs SampleTool(), and any other text runs
    // RenderTool().
    const char* tool;  // "sample" or "render"
    std::vector<std::string> args;
    // Looked for as a substring of stderr, so an entry may quote only part of the message the tool
    // prints.
    const char* says;  // a piece of the message on stderr
};

// Prints the entry as the command line it stands for, with IN and OUT not yet replaced, so a
// failure names the table row whatever scratch path it ran with.
std::ostream& operator<<(std::ostream& os, const BadCommandLine& c) {
    os << "mirelo-" << c.tool;
    for (const std::string& a : c.args) os << " " << a;
    return os;
}

// Every row must fail before the tool writes anything, even rows that name a folder (OUTDIR) or a
// frame pattern as output. The focus range quoted in the --focus-disparity rows and the limits in
// the --epi rows are those of the 2x2-camera, 4x4-pixel file SetUp makes, so they change with that
// file. Several rows repeat one mistake in another form, such as a separate or a joined value, or
// with --converged.
const BadCommandLine kBadCommandLines[] = {
    // mirelo-render: missing pieces, unknown options, malformed values.
    {"render", {}, "no light field file given"},
    {"render", {"IN"}, "no output file given"},
    {"render", {"IN", "-o"}, "-o needs a value"},
    {"render", {"IN", "-o", "OUT.jpg"}, "must end in .png or .ppm"},
    {"render", {"IN", "IN", "-o", "OUT.ppm"}, "more than one light field file"},
    {"render", {"IN", "-o", "OUT.ppm", "--bogus", "1"}, "unknown option --bogus"},
    {"render", {"IN", "-o", "OUT.ppm", "--help=yes"}, "--help takes no value"},
    {"render", {"IN", "-o", "OUT.ppm", "--version=yes"}, "--version takes no value"},
    {"render", {"IN", "-o", "OUT.ppm", "--size", "0x10"}, "--size must be WIDTHxHEIGHT"},
    {"render", {"IN", "-o", "OUT.ppm", "--size", "10"}, "--size must be WIDTHxHEIGHT"},
    {"render", {"IN", "-o", "OUT.ppm", "--size", "10x"}, "--size must be WIDTHxHEIGHT"},
    {"render", {"IN", "-o", "OUT.ppm", "--size", "-4x4"}, "--size must be WIDTHxHEIGHT"},
    {"render", {"IN", "-o", "OUT.ppm", "--size", "16385x2"}, "--size must be WIDTHxHEIGHT"},
    {"render", {"IN", "-o", "OUT.ppm", "--size=4x4x4"}, "--size must be WIDTHxHEIGHT"},
    {"render", {"IN", "-o", "OUT.ppm", "--passes", "0"}, "--passes must be a whole number from 1 to 1000000"},
    {"render", {"IN", "-o", "OUT.ppm", "--passes", "2.5"}, "--passes must be a whole number"},
    {"render", {"IN", "-o", "OUT.ppm", "--passes", ""}, "--passes must be a whole number"},
    {"render", {"IN", "-o", "OUT.ppm", "--seed", "-1"}, "--seed must be a whole number from 0 to 4294967295"},
    {"render", {"IN", "-o", "OUT.ppm", "--seed", "4294967296"}, "--seed must be a whole number"},
    {"render", {"IN", "-o", "OUT.ppm", "--seed", "99999999999999999999999"}, "--seed must be a whole number"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus"}, "--focus needs a value"},
    {"render", {"IN", "-o", "OUT.ppm", "--threads", "0"}, "--threads must be a whole number from 1 to 256"},
    {"render", {"IN", "-o", "OUT.ppm", "--threads", "257"}, "--threads must be a whole number from 1 to 256"},
    {"render", {"IN", "-o", "OUT.ppm", "--threads"}, "--threads needs a value"},
    // Positions outside their sliders' ranges.
    {"render", {"IN", "-o", "OUT.ppm", "--dof-size", "0"}, "--dof-size must be a number from 1 to 10"},
    {"render", {"IN", "-o", "OUT.ppm", "--dof-size", "11"}, "--dof-size must be a number from 1 to 10"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus", "-1"}, "--focus must be a number from 0 to 10"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus", "11"}, "--focus must be a number from 0 to 10"},
    {"render", {"IN", "-o", "OUT.ppm", "--translate-x", "101"}, "--translate-x must be a number from 0 to 100"},
    {"render", {"IN", "-o", "OUT.ppm", "--translate-y", "-1"}, "--translate-y must be a number from 0 to 100"},
    {"render", {"IN", "-o", "OUT.ppm", "--dof-size", "0.999"}, "--dof-size must be a number from 1 to 10"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus", "10.0001"}, "--focus must be a number from 0 to 10"},
    {"render", {"IN", "-o", "OUT.ppm", "--translate-x", "100.5"}, "--translate-x must be a number from 0 to 100"},
    // Malformed real positions: a decimal comma, trailing text, no number,
    // numbers that are not finite.
    {"render", {"IN", "-o", "OUT.ppm", "--focus", "2,5"}, "--focus must be a number from 0 to 10, not '2,5'"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus", "5x"}, "--focus must be a number from 0 to 10, not '5x'"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus", "."}, "--focus must be a number"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus", "+-1"}, "--focus must be a number"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus", " 5"}, "--focus must be a number"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus=nan"}, "--focus must be a number"},
    {"render", {"IN", "-o", "OUT.ppm", "--dof-size", "inf"}, "--dof-size must be a number"},
    {"render", {"IN", "-o", "OUT.ppm", "--translate-y", ""}, "--translate-y must be a number"},
    // The focus by disparity: a number, not with --focus, and one the file
    // (the sample's, focusing disparities 1 to 0.25) can bring into focus,
    // on either path.
    {"render", {"IN", "-o", "OUT.ppm", "--focus-disparity"}, "--focus-disparity needs a value"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus-disparity", "near"}, "--focus-disparity must be a number, not 'near'"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus-disparity", "-inf"}, "--focus-disparity must be a number"},
    {"render",
     {"IN", "-o", "OUT.ppm", "--focus-disparity", "0.5", "--focus", "5"},
     "--focus and --focus-disparity both set the focus"},
    {"render",
     {"IN", "-o", "OUT.ppm", "--focus=5", "--focus-disparity=0.5"},
     "--focus and --focus-disparity both set the focus"},
    {"render",
     {"IN", "-o", "OUT.ppm", "--focus-disparity", "1.01"},
     "--focus-disparity 1.01 lies outside the focus range, disparity 1 at Focal Distance 0 to 0.25 at Focal "
     "Distance 10"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus-disparity", "0.2499"}, "--focus-disparity 0.2499 lies outside"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus-disparity", "0"}, "--focus-disparity 0 lies outside"},
    {"render", {"IN", "-o", "OUT.ppm", "--focus-disparity", "-0.5"}, "--focus-disparity -0.5 lies outside"},
    {"render", {"IN", "-o", "OUT.ppm", "--converged", "--focus-disparity", "4"}, "--focus-disparity 4 lies outside"},
    {"render", {"IN", "-o", "OUT.ppm", "--interpolation", "yes"}, "--interpolation must be 'on' or 'off'"},
    {"render", {"IN", "-o", "OUT.ppm", "--depth-of-field", "1"}, "--depth-of-field must be 'on' or 'off'"},
    // mirelo-render's exports: the focal stack's count, range and output
    // pattern, the epipolar-plane image's form, and the options that do
    // not go together.
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "0"}, "--focal-stack must be a whole number from 1 to 1000"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "1001"}, "--focal-stack must be a whole number"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "2.5"}, "--focal-stack must be a whole number"},
    {"render", {"IN", "-o", "OUT.png", "--focal-stack", "3"}, "has no frame number"},
    {"render", {"IN", "-o", "OUT_%d_%d.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%s.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%f.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%%_%d.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%*d.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%ld.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%n.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%'d.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%999d.png", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%", "--focal-stack", "3"}, "exactly one integer conversion"},
    {"render", {"IN", "-o", "OUT_%d.jpg", "--focal-stack", "3"}, "must end in .png or .ppm"},
    {"render", {"IN", "-o", "OUT_%d/x.png", "--focal-stack", "3"}, "in a folder's name"},
    {"render",
     {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--focus-range", "0:11"},
     "--focus-range must be a number from 0 to 10"},
    {"render",
     {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--focus-range", "-1:5"},
     "--focus-range must be a number from 0 to 10"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--focus-range", "5"}, "--focus-range must be A:B"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--focus-range", "1:x"}, "--focus-range must be a number"},
    {"render", {"IN", "-o", "OUTDIR", "--focus-range", "1:2"}, "--focus-range needs --focal-stack"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--focus", "2"}, "leave out --focus"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--focus-disparity", "0.5"}, "leave out --focus"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--seed", "4"}, "--seed needs --passes"},
    {"render", {"IN", "-o", "OUTDIR", "--focal-stack", "3", "--epi", "row=1"}, "two exports"},
    {"render", {"IN", "-o", "OUT.png", "--epi", "diagonal=1"}, "--epi must be row=R or column=C"},
    {"render", {"IN", "-o", "OUT.png", "--epi", "row"}, "--epi must be row=R or column=C"},
    {"render", {"IN", "-o", "OUT.png", "--epi", "row=-1"}, "--epi row must be a whole number"},
    {"render", {"IN", "-o", "OUT.png", "--epi", "column=1.5"}, "--epi column must be a whole number"},
    {"render", {"IN", "-o", "OUT.png", "--epi", "row=4"}, "--epi row=4: the views have rows 0 to 3"},
    {"render", {"IN", "-o", "OUT.png", "--epi", "column=9"}, "--epi column=9: the views have columns 0 to 3"},
    {"render", {"IN", "-o", "OUTDIR", "--epi", "row=1"}, "must end in .png or .ppm"},
    // mirelo-sample.
    {"sample", {}, "no output file given"},
    {"sample", {"OUT.lf", "OUT2.lf"}, "more than one output file"},
    {"sample", {"OUT.lf", "--bogus"}, "unknown option --bogus"},
    {"sample", {"OUT.lf", "--version=1"}, "--version takes no value"},
    {"sample", {"OUT.lf", "--cameras"}, "--cameras needs a value"},
    {"sample", {"OUT.lf", "--cameras", "1x17"}, "--cameras must be WIDTHxHEIGHT with each from 2 to 256"},
    {"sample", {"OUT.lf", "--cameras", "17"}, "--cameras must be WIDTHxHEIGHT"},
    {"sample", {"OUT.lf", "--size", "256x1"}, "--size must be WIDTHxHEIGHT with each from 2 to 8192"},
    {"sample", {"OUT.lf", "--size", "8193x2"}, "--size must be WIDTHxHEIGHT"},
    {"sample", {"OUT.lf", "--cameras", "128x128", "--size", "256x256"}, "too large to load"},
    // After "--" nothing is an option; short options other than -o take
    // nothing joined to them.
    {"render", {"IN", "-o", "OUT.ppm", "--", "--size", "4x4"}, "more than one light field file: "},
    {"render", {"-o", "OUT.ppm", "--", "IN", "-oOUT2.ppm"}, "more than one light field file"},
    {"render", {"IN", "-oOUT.ppm", "-hx"}, "unknown option -hx"},
    {"render", {"IN", "-o"}, "-o needs a value"},
    {"sample", {"--", "OUT.lf", "--cameras"}, "more than one output file"},
    {"sample", {"OUT.lf", "-oOUT2.lf"}, "unknown option -oOUT2.lf"},
    {"sample", {"OUT.lf", "--cameras="}, "--cameras must be WIDTHxHEIGHT"},
};

class BadCommandLineTest : public ::testing::TestWithParam<BadCommandLine> {
protected:
    // A tiny but valid light field for IN.
    void SetUp() override {
        // IN has to load so that the tools get past reading it and reach the argument under test;
        // a failed read would exit with status 1, not 2.
        const ToolResult made = RunTool(SampleTool(), {m_dir.File("in.lf"), "--cameras", "2x2", "--size", "4x4"});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }

    // The check at the end of the test expects this directory to hold only in.lf when a case
    // starts.
    TempDir m_dir;
};

// Status 2 is the usage error, apart from the status 1 that file errors give in the next test, and
// stdout must stay empty so the error goes only to stderr.
TEST_P(BadCommandLineTest, ExitsWithStatus2AndSaysWhyWritingNothing) {
    const BadCommandLine& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        // IN becomes the sample file. Any word beginning with OUT, such as OUT2.lf, OUTDIR or
        // OUT_%d.png, becomes a path of that name in the scratch directory; option names and
        // values pass through unchanged.
        if (a == "IN")
            args.push_back(m_dir.File("in.lf"));
        else if (a.compare(0, 3, "OUT") == 0)
            args.push_back(m_dir.File(a));
        else
            args.push_back(a);
    }
    const ToolResult r = RunTool(std::string(c.tool) == "sample" ? SampleTool() : RenderTool(), args);

    EXPECT_EQ(r.exitStatus, 2) << c;
    // A find rather than a full comparison: "--focus-disparity 0.2499 lies outside", for example,
    // matches however the message goes on.
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c << "\nstderr: " << r.err;
    EXPECT_EQ(r.out, "") << c;
    // The usual output names are checked one by one for clear messages; the directory walk below
    // catches anything else, such as a created folder or focal-stack frame.
    for (const char* out : {"OUT.ppm", "OUT.jpg", "OUT.lf", "OUT2.lf"})
        EXPECT_FALSE(FileExists(m_dir.File(out))) << c << " wrote " << out;
    // File("") yields the scratch directory itself; every entry but in.lf is counted as written by
    // the tool.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File("")))
        EXPECT_EQ(entry.path().filename(), "in.lf") << c << " wrote " << entry.path();
}

// One test per row of the table; gtest prints each parameter with the operator<< above.
INSTANTIATE_TEST_SUITE_P(Tools, BadCommandLineTest, ::testing::ValuesIn(kBadCommandLines));

// Files that cannot be read or written: a message and a non-zero status
// other than the one for a bad command line.
TEST(ToolFileErrors, ReportUnreadableInputAndUnwritableOutput) {
    TempDir dir;
    const std::string lf = dir.File("in.lf");
    ASSERT_EQ(RunTool(SampleTool(), {lf, "--cameras", "2x2", "--size", "4x4"}).exitStatus, 0);
    // 39 bytes, fewer than the 40 bytes a sample file has beyond its pixel data, so the file opens
    // but has no room for any samples.
    const std::string shortFile = dir.File("short.lf");
    std::FILE* f = std::fopen(shortFile.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite("0123456789012345678901234567890123456789", 1, 39, f);
    std::fclose(f);
    // The folder "missing" is never made, so creating any output under it fails; .ppm, .png and
    // .lf outputs are tried below.
    const std::string noDir = dir.File("missing/out");

    // Each row gives the program, its arguments and a piece of the expected stderr; args[0] is the
    // input or output path that tells the rows apart in failure messages.
    const struct {
        const std::string& tool;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {RenderTool(), {dir.File("absent.lf"), "-o", dir.File("a.ppm")}, "cannot read"},
        {RenderTool(), {shortFile, "-o", dir.File("a.ppm")}, "holds no light field samples"},
        {RenderTool(), {lf, "-o", noDir + ".ppm", "--size", "4x4", "--passes", "1"}, "cannot create"},
        {RenderTool(), {lf, "-o", noDir + ".png", "--size", "4x4", "--passes", "1"}, "cannot create"},
        {SampleTool(), {noDir + ".lf", "--cameras", "2x2", "--size", "4x4"}, "cannot create"},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunTool(c.tool, c.args);
        // Status 1, not the 2 of a bad command line, for each file error, input or output.
        EXPECT_EQ(r.exitStatus, 1) << c.tool << " " << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.tool << " " << c.args[0] << "\nstderr: " << r.err;
    }
    // a.ppm is the output of the two rows whose input cannot be read; neither may leave it behind.
    EXPECT_FALSE(FileExists(dir.File("a.ppm")));
}

// How an ArgumentReader with "o" as its letter with a value splits a
// command line: "-o=FILE" for an option and its value, "-x" for an option
// without one, "FILE" for a plain argument.
std::string Reading(std::vector<std::string> args) {
    // The expected readings never mention "tool", so the reader starts after argv[0] as a main
    // would.
    args.insert(args.begin(), "tool");
    std::vector<char*> argv;
    // The pointers point into args, which lives until Reading returns and so outlasts the reader.
    for (std::string& a : args) argv.push_back(a.data());
    // With "o" as the letters that take a value, "-oout" splits into -o and out, while "-hx" stays
    // a single unknown option for the tool to reject.
    ArgumentReader reader(int(argv.size()), argv.data(), "o");
    std::string reading;
    try {
        std::string name;
        // Next gives false for a plain argument and true for an option, putting either in name.
        // Only -o, --output and --size ask for a value, as a tool would for its options that take
        // one, so "--flag" is read bare.
        while (!reader.Done()) {
            if (!reader.Next(name))
                reading += "[" + name + "] ";
            else if (name == "-o" || name == "--output" || name == "--size")
                reading += name + "=" + reader.Value() + " ";
            else
                reading += name + " ";
        }
    } catch (const UsageError& e) {
        // A Value() with nothing left to take throws UsageError, as {"-o"} shows; the reading then
        // ends with its message.
        reading += std::string("error: ") + e.what();
    }
    return reading;
}

TEST(ArgumentReader, FollowsGnuConventions) {
    // Among the cases: a lone "-" is plain, the first "--" ends the options and is dropped while
    // later ones are plain, "--output=" gives an empty value, an "=" inside a separate value stays
    // in it, and "-hx" is read whole, not as -h with x.
    const struct {
        std::vector<std::string> args;
        std::string reading;
    } cases[] = {
        {{"in", "-o", "out"}, "[in] -o=out "},
        {{"-oout", "in"}, "-o=out [in] "},
        {{"-o-x"}, "-o=-x "},      // a joined value may start with '-'
        {{"-o", "--"}, "-o=-- "},  // the value of -o, not the end of the options
        {{"--output=out", "--output", "x=y"}, "--output=out --output=x=y "},
        {{"--output="}, "--output= "},
        {{"--size=4x4", "--flag"}, "--size=4x4 --flag "},
        {{"-", "in"}, "[-] [in] "},
        {{"--", "-o", "--size=1", "--"}, "[-o] [--size=1] [--] "},
        {{"a", "--", "-"}, "[a] [-] "},
        {{"-h", "-hx", "-x"}, "-h -hx -x "},
        {{"--"}, ""},
        {{"-o"}, "error: -o needs a value"},
    };
    // The arguments joined by spaces identify the case when its reading differs.
    for (const auto& c : cases) {
        std::ostringstream line;
        for (const std::string& a : c.args) line << a << " ";
        EXPECT_EQ(Reading(c.args), c.reading) << line.str();
    }
}

// Command lines in the conventions' other forms: joined values, "--", and a
// file that starts with '-' after it (in the scratch directory, env -C).
TEST(ToolConventions, JoinedValuesAndTheEndOfOptionsWork) {
    TempDir dir;
    // The input for the rows below is made with joined values and with its path after "--".
    ASSERT_EQ(RunTool(SampleTool(), {"--cameras=2x2", "--size=4x4", "--", dir.File("in.lf")}).exitStatus, 0);
    // env -C runs a tool inside the scratch directory, so "-s.lf" and "-p.lf" are relative names
    // that start with '-' and can be given only after "--" or, for -o, joined to it.
    const struct {
        std::string tool;
        std::vector<std::string> args;
        // A path relative to dir, checked after the run.
        const char* writes;  // in dir
    } cases[] = {
        {RenderTool(), {dir.File("in.lf"), "-o" + dir.File("a.ppm"), "--size=4x4", "--passes=1"}, "a.ppm"},
        {RenderTool(),
         {"--output=" + dir.File("b.ppm"), "--size", "4x4", "--passes", "1", "--", dir.File("in.lf")},
         "b.ppm"},
        {"/usr/bin/env",
         {"-C", dir.File(""), SampleTool(), "--cameras", "2x2", "--size", "4x4", "--", "-s.lf"},
         "-s.lf"},
        {"/usr/bin/env",
         {"-C", dir.File(""), RenderTool(), "-oc.ppm", "--size=4x4", "--passes=1", "--seed=7", "--", "-s.lf"},
         "c.ppm"},
        {PackTool(), {"--unpack=" + dir.File("in.lf"), "--output=" + dir.File("views")}, "views/out_00_00.png"},
        {"/usr/bin/env", {"-C", dir.File(""), PackTool(), "-o-p.lf", "--", "views"}, "-p.lf"},
    };
    // Rows run in order and depend on each other: the -s.lf render reads the file the row before
    // it makes, and the last row packs the views folder that the --unpack row writes.
    for (const auto& c : cases) {
        const ToolResult r = RunTool(c.tool, c.args);
        EXPECT_EQ(r.exitStatus, 0) << c.args.back() << ": " << r.err;
        EXPECT_TRUE(FileExists(dir.File(c.writes))) << c.writes;
    }
}

// Every program answers -h and --help with lines that fit 80 columns, and
// fails when its help cannot be written.
TEST(ToolHelp, EveryProgramAnswersInEightyColumns) {
    TempDir dir;
    for (const std::string& program : {ViewerProgram(), RenderTool(), SampleTool(), PackTool()}) {
        for (const char* option : {"-h", "--help"}) {
            const ToolResult r = RunTool(program, {option});
            EXPECT_EQ(r.exitStatus, 0) << program << " " << option << ": " << r.err;
            EXPECT_EQ(r.out.compare(0, 7, "Usage: "), 0) << program << " " << option << ":\n" << r.out;
            // Line lengths are counted in bytes by size(), so any non-ASCII character in the help
            // counts more than once toward 80.
            std::istringstream lines(r.out);
            std::string line;
            while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << program << ": " << line;
        }
        for (const char* option : {"--help", "--version"}) {
            // With stdout on /dev/full every write fails with no space left, and the program must
            // notice it, report it on stderr and exit 1 instead of 0.
            const ToolResult full = RunTool(program, {option}, "/dev/full");
            EXPECT_EQ(full.exitStatus, 1) << program << " " << option << " >/dev/full: " << full.err;
            EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
        }
    }
    // Everything after "--" is plain, -h too: the viewer then wants a display.
    const ToolResult ended = RunTool(
        "/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=", ViewerProgram(), "--", "-h"});
    // env -u removes both display variables and QT_QPA_PLATFORM= is set empty, so the viewer has
    // no display; "-h" after "--" is then a file name, and only an empty stdout is required, not
    // any status.
    EXPECT_EQ(ended.out, "");
}

// The renderer's help must name each of its options, and the sample tool's help its --cameras.
TEST(ToolHelp, ListsTheOptionsAndSucceeds) {
    const ToolResult render = RunTool(RenderTool(), {"--help"});
    EXPECT_EQ(render.exitStatus, 0);
    for (const char* option :
         {"--size", "--passes", "--seed", "--dof-size", "--focus", "--focus-disparity", "--translate-x",
          "--translate-y", "--interpolation", "--depth-of-field", "--focal-stack", "--focus-range", "--epi"})
        EXPECT_NE(render.out.find(option), std::string::npos) << option;
    const ToolResult sample = RunTool(SampleTool(), {"--help"});
    EXPECT_EQ(sample.exitStatus, 0);
    EXPECT_NE(sample.out.find("--cameras"), std::string::npos);
}

}  // namespace
