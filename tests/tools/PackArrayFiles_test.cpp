/*
 * Packs array files made from the sample light field and compares the packed results with the
 * sample. The ArrayFiles fixture makes sample.lf with the sample tool in SetUp. Write has a Python
 * script turn that file into one kind of array file, and Pack runs the pack tool on a file,
 * writing packed.lf unless told otherwise. The tests check layouts, orientation flags, sample
 * conversion, ranges taken from ground truth and the refusal of bad files, through what the tool
 * prints and the bytes it writes. NpyHeader tests ParseNpyHeader on headers built by Npy, and
 * BenchmarkGroundTruth packs a folder whose PFM sets the disparity range.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackScene.h"
#include "ToolRun.h"
#include "import/NpyFiles.h"

namespace {

// The sample's 5 x 5 views of 40 x 32 pixels, written by numpy and h5py as
// the datasets ship them, must pack to mirelo-sample's file byte for byte:
// the views in their places, upright and the right way round.
class ArrayFiles : public ::testing::Test {
protected:
    // Each test starts from this file of 5 x 5 cameras with 40 x 32 pixels; if it cannot be made,
    // the test stops here.
    void SetUp() override {
        ASSERT_EQ(RunTool(SampleTool(), {Sample(), "--cameras", "5x5", "--size", "40x32"}).exitStatus, 0);
    }
    std::string Sample() const { return m_dir.File("sample.lf"); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // The sample's views as kind (see write_array_files.py), in the file name.
    std::string Write(const std::string& kind, const std::string& name) const {
        const std::string path = m_dir.File(name);
        const ToolResult r = RunTool(MIRELO_ARRAY_PYTHON, {MIRELO_ARRAY_WRITER, Sample(), kind, path});
        // EXPECT rather than ASSERT, because gtest's ASSERT returns from the function, which needs
        // a void function, and this one returns the path.
        EXPECT_EQ(r.exitStatus, 0) << kind << ": " << r.err;
        return path;
    }

    ToolResult Pack(const std::string& input, std::vector<std::string> options, const std::string& output = "") const {
        // The arguments come out as input, -o, output, then the options, e.g. views.npy -o
        // packed.lf --disparity 0.125:1 --no-shear, with packed.lf in the test's directory.
        options.insert(options.begin(), {input, "-o", output.empty() ? m_dir.File("packed.lf") : output});
        return RunTool(PackTool(), options);
    }

private:
    TempDir m_dir;
};

// Gives the disparity range and --no-shear on the command line. The tests that compare bytes with
// sample.lf pack with these; TheGroundTruthSetsTheRange passes none, so its range comes from the
// file.
const std::vector<std::string> kSampleRange = {"--disparity", "0.125:1", "--no-shear"};

// One array kind, its file name, and the Layout and Samples lines the tool must print for it.
struct ArrayCase {
    const char* kind;
    const char* name;
    const char* layoutFound;
    const char* samples;
};

TEST_F(ArrayFiles, EachLayoutGivesTheSampleFile) {
    const ArrayCase cases[] = {
        {"hci", "lf.h5", "hci-h5", "8-bit"},
        {"benchmark", "scene.h5", "benchmark-h5", "8-bit"},
        {"toolbox", "LF.mat", "toolbox-mat", "16-bit, rounded to 8 bits, the fourth channel weighing the colour"},
        {"hdf5-float", "training.h5", "hdf5", "floats, taken as 0..1"},
        {"npy-u16", "views.npy", "npy", "16-bit, rounded to 8 bits"},
        {"npy-f8-fortran", "fortran.npy", "npy", "floats, taken as 0..1"},
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const ToolResult r = Pack(Write(c.kind, c.name), kSampleRange);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("Layout: ") + c.layoutFound + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string("Samples: ") + c.samples + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Grid: 5 x 5"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("View size: 40 x 32"), std::string::npos) << r.out;
        // Byte equality with sample.lf proves each view's place, orientation and samples all at
        // once.
        EXPECT_TRUE(ReadWholeFile(File("packed.lf")) == ReadWholeFile(Sample())) << "the packed file differs";
    }
}

// The orientation options turn an array's grid as they turn a folder's.
TEST_F(ArrayFiles, FlipsAndTransposesAsAFolder) {
    const std::string array = Write("npy-u16", "views.npy");
    const std::string folder = File("views");
    // The sample is unpacked into a folder of view images to compare against.
    ASSERT_EQ(RunTool(PackTool(), {"--unpack", Sample(), "-o", folder}).exitStatus, 0);
    // remove returns 0 only when the file existed and was removed, so this also checks that the
    // unpack wrote it.
    ASSERT_EQ(std::remove((folder + "/mirelo-pack.json").c_str()), 0);
    const std::vector<std::string> flags[] = {{"--flip-x"}, {"--flip-y"}, {"--transpose"}, {"--flip-x", "--transpose"}};
    for (const auto& flag : flags) {
        std::vector<std::string> options = kSampleRange;
        options.insert(options.end(), flag.begin(), flag.end());
        // The folder and the array are packed with the same range and flags into different
        // outputs, and flag.back() names the case.
        ASSERT_EQ(Pack(folder, options, File("folder.lf")).exitStatus, 0) << flag.back();
        ASSERT_EQ(Pack(array, options, File("array.lf")).exitStatus, 0) << flag.back();
        EXPECT_TRUE(ReadWholeFile(File("folder.lf")) == ReadWholeFile(File("array.lf"))) << flag.back();
        // The flipped file must differ from the sample, so a flag that did nothing cannot pass
        // just because both sides match.
        EXPECT_FALSE(ReadWholeFile(File("array.lf")) == ReadWholeFile(Sample())) << flag.back();
    }
}

// Grey becomes RGB; floats above 1 are scaled by their largest; the
// toolbox's weight darkens a view as a lenslet image's alpha does.
TEST_F(ArrayFiles, ConvertsTheSamples) {
    const std::string sample = SamplesOf(ReadWholeFile(Sample()));
    // 3 bytes per pixel, 40 x 32 pixels and 25 views make 96000 bytes.
    ASSERT_EQ(sample.size(), 3u * 40 * 32 * 25);
    unsigned largest = 0;
    // The largest sample byte, which the float255 case expects as its scale.
    for (char b : sample) largest = std::max(largest, unsigned(static_cast<unsigned char>(b)));

    ToolResult r = Pack(Write("npy-grey", "grey.npy"), kSampleRange);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Samples: 8-bit, grey made RGB"), std::string::npos) << r.out;
    std::string got = SamplesOf(ReadWholeFile(File("packed.lf")));
    ASSERT_EQ(got.size(), sample.size());
    // Each packed byte must equal the green byte of its pixel in the sample. i - i % 3 + 1 is that
    // pixel's first byte plus one, so i = 6, 7 and 8 all look at byte 7.
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], sample[i - i % 3 + 1]) << "sample " << i << ": not the green channel";

    r = Pack(Write("hdf5-float255", "bytes.h5"), kSampleRange);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Samples: floats, taken as 0.." + std::to_string(largest) + " (their largest, above 1)"),
              std::string::npos)
        << r.out;
    got = SamplesOf(ReadWholeFile(File("packed.lf")));
    ASSERT_EQ(got.size(), sample.size());
    // Samples are rescaled so the largest becomes 255. With a largest of 200, a sample of 100 must
    // read lround(127.5) = 128, since lround rounds halves away from zero.
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(got[i]),
                  std::lround(static_cast<unsigned char>(sample[i]) * 255.0 / largest))
            << "sample " << i;

    r = Pack(Write("toolbox-weight0", "LF.mat"), kSampleRange);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string bytes = ReadWholeFile(File("packed.lf"));
    const std::string expected = ReadWholeFile(Sample());
    // The top-left camera (u = 4, v = 0) had weight 0; the rest 1.
    for (int v = 0; v < 5; ++v)
        for (int u = 0; u < 5; ++u) {
            // ViewOf takes camera (u, v) from a file's bytes.
            const RgbImage view = ViewOf(bytes, u, v);
            if (u == 4 && v == 0) {
                for (const Rgb8& p : view.pixels) ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0) << "weight 0 view";
            } else {
                EXPECT_TRUE(view.pixels == ViewOf(expected, u, v).pixels) << u << "," << v;
            }
        }
}

// The ground truth in the file gives the range: its 2nd to 98th percentile.
TEST_F(ArrayFiles, TheGroundTruthSetsTheRange) {
    // For each kind, the source the tool must name and the range it must print, each within 0.005.
    const struct {
        const char* kind;
        const char* name;
        const char* source;
        double farthest, nearest;
    } cases[] = {
        // GT_DEPTH's disparities dH * focalLength / depth - shift run from -0.5 to 1.5.
        {"hci", "lf.h5", "the ground truth (GT_DEPTH)", -0.46, 1.46},
        {"benchmark", "scene.h5", "the ground truth (disp_lowres)", -0.94, 1.94},
    };
    for (const auto& c : cases) {
        // With no options, the tool must take the range from the file's ground truth.
        const ToolResult r = Pack(Write(c.kind, c.name), {});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::size_t at = r.out.find("Disparity: ");
        ASSERT_NE(at, std::string::npos) << r.out;
        double farthest = 0, nearest = 0;
        char source[128] = {};
        // %127[^\n] reads the rest of the line into source and leaves room for the terminator in
        // its 128 bytes; all three fields must convert.
        ASSERT_EQ(std::sscanf(r.out.c_str() + at, "Disparity: %lf to %lf pixels per camera step, from %127[^\n]",
                              &farthest, &nearest, source),
                  3)
            << r.out;
        EXPECT_EQ(std::string(source), c.source);
        EXPECT_NEAR(farthest, c.farthest, 0.005) << c.kind;
        EXPECT_NEAR(nearest, c.nearest, 0.005) << c.kind;
    }
}

// A .npy file: its header, then bytes of samples.
std::string Npy(const std::string& dict, std::size_t sampleBytes, int major = 1) {
    std::string header = dict;
    // The fixed part before the dict is six magic bytes, two version bytes, and a length of two
    // bytes for version 1 or four bytes otherwise.
    const std::size_t prefix = major == 1 ? 10 : 12;
    while ((prefix + header.size() + 1) % 64 != 0) header += ' ';
    // Padding makes prefix, dict and newline fill a multiple of 64 bytes: a 70-byte dict in
    // version 1 gets 47 spaces, since 10 + 70 + 47 + 1 = 128.
    header += '\n';
    std::string bytes = "\x93NUMPY";
    bytes += char(major);
    bytes += '\0';
    const std::size_t n = header.size();
    bytes += char(n & 0xff);
    bytes += char(n >> 8);
    // Other versions take a four-byte length whose upper two bytes are zero here.
    if (major != 1) bytes += std::string(2, '\0');
    // The samples are sampleBytes copies of one filler byte, enough to test sizes but not values.
    return bytes + header + std::string(sampleBytes, '\x40');
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Bad files end with status 1 and a message naming the file and the fault,
// before a sample is read where the header already shows it.
TEST_F(ArrayFiles, RefusesBadFiles) {
    const std::string good = Write("npy-u16", "good.npy");
    const std::string hci = Write("hci", "lf.h5");
    const std::string floats = Write("hdf5-float", "floats.h5");
    const std::string nan = Write("hdf5-nan", "nan.h5");
    const std::string big = Write("hdf5-big", "big.h5");
    const std::string hciBytes = ReadWholeFile(hci);
    // Half of a valid HDF5 file, and then its first 600 bytes, make the damaged files.
    WriteBytes(File("cut.h5"), hciBytes.substr(0, hciBytes.size() / 2));
    WriteBytes(File("head.h5"), hciBytes.substr(0, 600));
    const std::string shape = "'shape': (5, 5, 32, 40, 3), }";
    // One byte fewer, and then one more, than the 5 x 5 x 32 x 40 x 3 = 96000 the shape asks for.
    WriteBytes(File("short.npy"), Npy("{'descr': '|u1', 'fortran_order': False, " + shape, 5 * 5 * 32 * 40 * 3 - 1));
    WriteBytes(File("long.npy"), Npy("{'descr': '|u1', 'fortran_order': False, " + shape, 5 * 5 * 32 * 40 * 3 + 1));
    // Dimensions whose product overflows, followed by only 16 sample bytes.
    WriteBytes(File("overflow.npy"), Npy("{'descr': '<u2', 'fortran_order': False, 'shape': "
                                         "(999999999999, 999999999999, 999999999999, 4, 3), }",
                                         16));
    // Three axes holding 5 x 32 x 40 = 6400 bytes.
    WriteBytes(File("rank3.npy"), Npy("{'descr': '|u1', 'fortran_order': False, 'shape': (5, 32, 40), }", 6400));
    // 4-byte signed integers, so 4 x 96000 bytes.
    WriteBytes(File("ints.npy"), Npy("{'descr': '<i4', 'fortran_order': False, " + shape, 4 * 96000));
    // With four equal axes of 8, the sizes cannot show which axes are the cameras; 8 x 8 x 8 x 8 x
    // 3 = 12288 bytes.
    WriteBytes(File("square.npy"), Npy("{'descr': '|u1', 'fortran_order': False, 'shape': (8, 8, 8, 8, 3), }", 12288));
    // 9 x 9 views of 4096 x 4096: 4 GB, in a file as sparse as the system allows.
    {
        std::ofstream out(File("huge.npy"), std::ios::binary);
        // Only the header is written. Seeking to the last sample byte and writing it gives the
        // file the 9 x 9 x 4096 x 4096 x 3 = 4076863488 bytes its header promises, without writing
        // the rest.
        out << Npy("{'descr': '|u1', 'fortran_order': False, 'shape': (9, 9, 4096, 4096, 3), }", 0);
        out.seekp(std::streamoff(9) * 9 * 4096 * 4096 * 3 - 1, std::ios::cur);
        out.put('\0');
    }
    WriteBytes(File("old.mat"), "MATLAB 5.0 MAT-file, Platform: GLNXA64" + std::string(200, ' '));

    const struct {
        std::string input;
        std::vector<std::string> options;
        const char* why;
    } cases[] = {
        {File("cut.h5"), {}, "damaged or cut short"},
        {File("head.h5"), {}, "damaged or cut short"},
        {floats, {"--dataset", "a_small_table"}, "dataset a_small_table is 2-D (3 x 3)"},
        {floats, {"--dataset", "no/such"}, "has no dataset no/such"},
        {nan, {}, "holds a sample that is NaN (camera row 1, column 2, pixel 3,4)"},
        {big,
         {},
         "9 x 9 views of 8192 x 8192 pixels make 16307453952 sample bytes, more than a light field holds (2147483647); "
         "--size 2972x2972 would fit"},
        {File("huge.npy"),
         {},
         "4076863488 sample bytes, more than a light field holds (2147483647); --size 2972x2972 would fit"},
        {File("short.npy"),
         {},
         "its header says 5 x 5 x 32 x 40 x 3 elements of 1 bytes, 96000 bytes, but the "
         "file holds 95999 after the header"},
        {File("long.npy"), {}, "but the file holds 96001"},
        {File("overflow.npy"),
         {},
         "the dimensions of its array (999999999999 x 999999999999 x 999999999999 x 4 x "
         "3) overflow"},
        {File("rank3.npy"), {}, "is 3-D (5 x 32 x 40)"},
        {File("ints.npy"), {}, "elements of type '<i4'"},
        {File("square.npy"), {}, "could not tell the camera axes from the image axes"},
        {good, {"--layout", "mosaic"}, "the mosaic layout is one image"},
        {good, {"--layout", "hdf5"}, "is laid out as npy, not hdf5"},
        {File("old.mat"), {}, "a MATLAB file of version 7 or older"},
    };
    for (const auto& c : cases) {
        const ToolResult r = Pack(c.input, c.options);
        // Each bad input must end with status 1, its path and reason in the error output, and no
        // packed.lf left behind.
        EXPECT_EQ(r.exitStatus, 1) << c.input << ": " << r.err;
        EXPECT_NE(r.err.find(c.input), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(FileExists(File("packed.lf"))) << c.input;
    }
    // What the sizes cannot tell, --axes says; an --axes that does not fit is the command line's fault.
    EXPECT_EQ(Pack(File("square.npy"), {"--axes", "vuyxc"}).exitStatus, 0);
    const ToolResult r = Pack(File("square.npy"), {"--axes", "vuyx"});
    // Status 2, not 1, marks a fault in the command line rather than in the file.
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_NE(r.err.find("--axes vuyx names 4 axes, but the array has 5"), std::string::npos) << r.err;
    EXPECT_EQ(Pack(good, {"--axes", "vuyxz"}).exitStatus, 2);
}

// The header parser: strict about what numpy writes, and about nothing else.
TEST(NpyHeader, ParsesWhatNumpyWritesAndRefusesTheRest) {
    const struct {
        std::string dict;
        int major;
        const char* why;  // null: parses
    } cases[] = {
        {"{'descr': '<u2', 'fortran_order': False, 'shape': (9, 9, 512, 512, 3), }", 1, nullptr},
        {"{'descr': '>f8', 'fortran_order': True, 'shape': (2, 3, 4, 5)}", 2, nullptr},
        {"{\"shape\": (1,), \"descr\": \"|u1\", \"fortran_order\": False}", 3, nullptr},
        {"{'descr': '<u2', 'fortran_order': False}", 1, "lacks shape"},
        {"{'descr': '<u2', 'descr': '<u2', 'fortran_order': False, 'shape': (1,)}", 1, "the key 'descr' twice"},
        {"{'descr': '<u2', 'fortran_order': False, 'shape': (1,), 'x': 1}", 1, "an unknown key 'x'"},
        {"{'descr': '|u2', 'fortran_order': False, 'shape': (1,)}", 1, "type '|u2'"},
        {"{'descr': '<c8', 'fortran_order': False, 'shape': (1,)}", 1, "type '<c8'"},
        {"{'descr': '<u2', 'fortran_order': 0, 'shape': (1,)}", 1, "neither True nor False"},
        {"{'descr': '<u2', 'fortran_order': False, 'shape': (1, -2)}", 1, "shape is malformed"},
        {"{'descr': '<u2', 'fortran_order': False, 'shape': (1, 2}", 1, "shape is malformed"},
        {"{'descr': '<u2', 'fortran_order': False, 'shape': (1234567890123456789,)}", 1, "shape is malformed"},
        {"{'descr': '<u2', 'fortran_order': False, 'shape': (1,)} x", 1, "dict is malformed"},
        {"{'descr': 'a\\'b', 'fortran_order': False, 'shape': (1,)}", 1, "descr is no string"},
    };
    for (const auto& c : cases) {
        const std::string bytes = Npy(c.dict, 0, c.major);
        NpyHeader header;
        std::string why;
        const bool parsed =
            ParseNpyHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header, why);
        if (c.why == nullptr) {
            EXPECT_TRUE(parsed) << c.dict << ": " << why;
            // Npy pads each header so that the samples start on a 64-byte boundary, and the parser
            // must report that offset.
            EXPECT_EQ(header.dataOffset % 64, 0u) << c.dict;
        } else {
            EXPECT_FALSE(parsed) << c.dict;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.dict << ": " << why;
        }
    }
    // Cut anywhere inside, the header is refused.
    const std::string whole = Npy("{'descr': '<u2', 'fortran_order': False, 'shape': (9, 9, 5, 5, 3), }", 0);
    // Each length from 0 to one byte short of the whole header is refused.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        NpyHeader header;
        std::string why;
        EXPECT_FALSE(ParseNpyHeader(reinterpret_cast<const unsigned char*>(whole.data()), size, header, why)) << size;
    }
    // A version numpy has not written, a length past the file's end, a byte that is no ASCII.
    const std::pair<std::size_t, char> changes[] = {{6, '\x04'}, {9, '\x7f'}, {20, '\xe9'}};
    for (const auto& [at, value] : changes) {
        std::string bytes = whole;
        bytes[at] = value;
        NpyHeader header;
        std::string why;
        EXPECT_FALSE(ParseNpyHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header, why))
            << at;
    }
}

}  // namespace

namespace {

// A benchmark folder's gt_disp_lowres.pfm gives the range, over what its
// parameters.cfg says; a damaged one is refused, naming it.
TEST(BenchmarkGroundTruth, SetsTheRangeFromThePfm) {
    TempDir dir;
    const SampleGrid grid{40, 32, 3, 3};
    const std::string folder = dir.File("views");
    ASSERT_EQ(RunTool("/bin/mkdir", {folder}).exitStatus, 0);
    WriteSceneViews(grid, folder, [](const SampleGrid& g, int row, int column) {
        char name[32];
        // Views are numbered row by row, so row 1, column 2 of 3 columns is input_Cam005.
        std::snprintf(name, sizeof name, "input_Cam%03d", row * g.uCount + column);
        return std::string(name);
    });
    // parameters.cfg gives its own range of 0.125 to 1, yet the printed range must come from the
    // PFM.
    WriteBytes(folder + "/parameters.cfg",
               "[intrinsics]\nfocal_length_mm = 100\n\n[extrinsics]\nnum_cams_x = 3\nnum_cams_y = 3\n"
               "baseline_mm = 10\nfocus_distance_m = 3.5\n\n[meta]\ndisp_min = 0.125\ndisp_max = 1\n");
    // Disparities from -1 to 2, evenly over the 40 x 32 pixels, little-endian.
    std::string samples;
    for (int i = 0; i < 40 * 32; ++i) {
        // i = 0 gives -1, and i = 1279 gives 2.
        const float d = float(-1.0 + 3.0 * i / (40 * 32 - 1));
        samples.append(reinterpret_cast<const char*>(&d), 4);
    }
    // "Pf" marks a one-channel float PFM, followed by width, height and a scale whose negative
    // sign means little-endian samples.
    const std::string pfm = "Pf\n40 32\n-1.0\n" + samples;
    const std::string gt = folder + "/gt_disp_lowres.pfm";

    WriteBytes(gt, pfm);
    // With no options, the tool must find the range itself.
    ToolResult r = RunTool(PackTool(), {folder, "-o", dir.File("packed.lf")});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Disparity: -0.94136 to 1.94136 pixels per camera step, from the ground truth "
                         "(gt_disp_lowres.pfm)"),
              std::string::npos)
        << r.out;

    const struct {
        std::string bytes;
        const char* why;
    } bad[] = {
        {pfm.substr(0, pfm.size() - 1), "its header says 5120 bytes of samples, but it holds 5119"},
        {"P5\n40 32\n255\n" + samples, "it is no PFM image"},
        {"Pf\n40 0\n-1.0\n", "its size 40 x 0"},
        {"Pf\n40 32\nscale\n" + samples, "its scale 'scale'"},
    };
    for (const auto& c : bad) {
        // Each bad PFM replaces the previous one at the same path.
        WriteBytes(gt, c.bytes);
        r = RunTool(PackTool(), {folder, "-o", dir.File("bad.lf")});
        EXPECT_EQ(r.exitStatus, 1) << c.why;
        EXPECT_NE(r.err.find(gt + ": " + c.why), std::string::npos) << r.err;
        // A refused pack must leave no output file.
        EXPECT_FALSE(FileExists(dir.File("bad.lf")));
    }
}

}  // namespace
