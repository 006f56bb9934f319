/*
 * Checks that the table of import layouts agrees with everything built from it: name lookups in
 * both directions, the fields that detection relies on, what PlanLayout chooses or reports for
 * each kind of input, the help text, the file dialog filter and the static manual page. The
 * detection test builds each input afresh in its own TempDir through MakeInput, applies options
 * through a callback, and compares either the planned layout's name or a piece of the error. Split
 * cuts help, filter and pattern text into pieces.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImportFixtures.h"
#include "TempDir.h"
#include "import/ImageDecoding.h"
#include "import/LayoutPlanning.h"
#include "import/LayoutTable.h"

namespace {

// Empty pieces between separators are kept, but a trailing separator adds no empty last piece,
// because getline fails at the end of input: "a||b|" gives a, an empty piece, and b.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// A NumPy file of a (2, 2, 16, 16, 3) uint8 array, as numpy.save writes it.
void WriteNpy(const std::string& path) {
    std::string header = "{'descr': '|u1', 'fortran_order': False, 'shape': (2, 2, 16, 16, 3), }";
    while ((10 + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    std::ofstream out(path, std::ios::binary);
    // The header length is written little-endian, low byte first.
    out << "\x93NUMPY" << char(1) << char(0) << char(header.size() & 0xff) << char(header.size() >> 8) << header;
    // The data is 2 x 2 x 16 x 16 x 3 bytes, exactly the size the shape announces, all of one
    // value.
    out << std::string(2 * 2 * 16 * 16 * 3, '\x40');
}

TEST(LayoutTable, EveryLayoutHasOneRowThatItsNameFinds) {
    std::set<std::string> names;
    // Walks the enum values between Detect and Npy, which relies on them being contiguous with Npy
    // last; the size check after the loop then ties the number of distinct names to the number of
    // rows.
    for (int value = int(ImportLayout::Detect) + 1; value <= int(ImportLayout::Npy); ++value) {
        const auto layout = ImportLayout(value);
        const LayoutRow* row = FindLayout(layout);
        ASSERT_NE(row, nullptr) << "layout " << value << " has no row";
        EXPECT_EQ(LayoutOfName(row->name), layout) << row->name;
        EXPECT_STREQ(LayoutName(layout), row->name);
        EXPECT_TRUE(names.insert(row->name).second) << row->name << " names two rows";
    }
    EXPECT_EQ(names.size(), std::size_t(AllLayouts().end() - AllLayouts().begin()));
    // Detect has no row of its own, yet it still has a printable name for messages.
    EXPECT_EQ(FindLayout(ImportLayout::Detect), nullptr);
    EXPECT_STREQ(LayoutName(ImportLayout::Detect), "detected");
    EXPECT_FALSE(LayoutOfName("Grid").has_value());
    EXPECT_FALSE(LayoutOfName("").has_value());
}

// What each field promises the planning: extensions only for array files
// (which have them all), a test wherever the extension is not enough, and
// options needed only where the test asks for them.
TEST(LayoutTable, RowsAreWhatDetectionExpects) {
    for (const LayoutRow& row : AllLayouts()) {
        const bool array = row.source == LayoutSource::ArrayFile;
        EXPECT_EQ(row.extensions != nullptr, array) << row.name;
        EXPECT_TRUE(array || row.recognises != nullptr) << row.name << " cannot be recognised";
        EXPECT_TRUE(row.needs == nullptr || row.recognises != nullptr) << row.name;
        EXPECT_NE(row.plan, nullptr) << row.name;
        ASSERT_NE(row.help, nullptr) << row.name;
        for (const std::string& line : Split(row.help, '\n')) EXPECT_LE(line.size(), 64u) << row.name << ": " << line;
    }
}

// One detection case: an input made in a temporary folder, the options,
// and the layout chosen or a piece of the message.
struct DetectionCase {
    // Any kind other than views, named, image or array.npy becomes a text file, so broken.png and
    // junk.npy are text under a misleading extension.
    const char* input;  // "views", "named", "image", "broken.png", "array.npy", "junk.npy"
    std::function<void(ImportOptions&)> options;
    const char* layout;   // the layout planned, or nullptr
    const char* message;  // with layout nullptr: part of the error
    bool unknown;         // with layout nullptr: whether the options could still tell
};

std::string MakeInput(const TempDir& dir, const std::string& kind) {
    const std::string path = dir.File(kind);
    if (kind == "views") {
        std::filesystem::create_directory(path);
        // Two plain names with no grid position in them, so the folder matches the camera-array
        // naming only if it is forced, and is taken as a grid only when options give one.
        for (const char* name : {"/a.png", "/b.png"}) WritePng(path + name, FlatView(8, 4, 90));
    } else if (kind == "named") {
        std::filesystem::create_directory(path);
        // A 2 x 1 grid is written as out_00_00.png and out_00_01.png, the names the camera-array
        // layout recognises.
        WriteCameraArray(path, 2, 1, [](std::int32_t, std::int32_t) { return FlatView(8, 4, 90); });
    } else if (kind == "image") {
        // An 8 x 4 flat grey image repeats nothing, so its layout can come only from a pitch or a
        // grid in the options.
        WritePng(path, FlatView(8, 4, 90));
    } else if (kind == "array.npy") {
        WriteNpy(path);
    } else {
        std::ofstream(path) << "not what its name says";
    }
    return path;
}

TEST(LayoutTable, DetectionTakesTheFirstRowThatRecognisesTheInput) {
    const auto none = [](ImportOptions&) {};
    const auto grid = [](ImportOptions& o) { o.columns = 2, o.rows = 1; };
    const auto pitch = [](ImportOptions& o) { o.lensletPitch = 2; };
    // force returns a callback that sets the layout, so one lambda covers every forced case.
    const auto force = [](ImportLayout layout) { return [layout](ImportOptions& o) { o.layout = layout; }; };
    const DetectionCase cases[] = {
        {"named", none, "camera-array", nullptr, false},
        {"named", grid, "grid", nullptr, false},  // the options before the names
        {"views", grid, "grid", nullptr, false},
        {"views", none, nullptr, "has neither camera-array views (out_RR_CC.png) nor benchmark views", true},
        {"views", force(ImportLayout::Grid), nullptr, "the grid layout of ", false},
        {"views", force(ImportLayout::Mosaic), nullptr, " is a folder: the mosaic layout is one image", false},
        {"views", force(ImportLayout::Npy), nullptr, " is a folder: the npy layout is an array file", false},
        {"named", force(ImportLayout::Benchmark), nullptr, "parameters.cfg", false},
        {"image", pitch, "lenslet", nullptr, false},
        {"image", grid, "mosaic", nullptr, false},
        {"image",
         [](ImportOptions& o) {
             // Both a pitch and a grid are given; the expected lenslet layout shows that the pitch
             // is consulted first.
             o.lensletPitch = 2;
             o.columns = o.rows = 2;
         },
         "lenslet", nullptr, false},  // a pitch before a grid
        {"image", none, nullptr, " is one image whose pixels do not tell how its views are laid out", true},
        {"image", force(ImportLayout::Mosaic), nullptr, "needs its grid, which its pixels do not tell: --mosaic UxV",
         false},
        {"image", force(ImportLayout::Lenslet), nullptr, "needs its pitch, which its pixels do not tell: --lenslet N",
         false},
        {"image", force(ImportLayout::CameraArray), nullptr, " is one image: the camera-array layout is a folder",
         false},
        {"image", force(ImportLayout::HciH5), nullptr, " is one image: the hci-h5 layout is an array file", false},
        {"broken.png", none, nullptr, "broken.png", false},  // no layout to ask for in what does not read
        {"array.npy", none, "npy", nullptr, false},
        {"array.npy", force(ImportLayout::Npy), "npy", nullptr, false},
        {"array.npy", force(ImportLayout::Hdf5), nullptr, " is laid out as npy, not hdf5", false},
        {"array.npy", force(ImportLayout::Mosaic), nullptr, " is an array file: the mosaic layout is one image", false},
        {"array.npy", grid, "npy", nullptr, false},  // a grid does not make an array file an image
        {"junk.npy", none, nullptr, "junk.npy", false},
    };
    for (const DetectionCase& c : cases) {
        // A fresh TempDir per case means a file left by one case cannot change what the next case
        // detects.
        TempDir dir;
        const std::string path = MakeInput(dir, c.input);
        ImportOptions options;
        c.options(options);
        ViewPlan plan;
        std::string error;
        const bool planned = PlanLayout(path, options, plan, error);
        // LayoutName of ImportLayout::Detect is "detected", so unforced cases read as "--layout
        // detected".
        const std::string what = std::string(c.input) + " with --layout " + LayoutName(options.layout);
        if (c.layout != nullptr) {
            EXPECT_TRUE(planned) << what << ": " << error;
            EXPECT_STREQ(LayoutName(plan.layout), c.layout) << what;
        } else {
            EXPECT_FALSE(planned) << what;
            EXPECT_NE(error.find(c.message), std::string::npos) << what << ": " << error;
            EXPECT_EQ(plan.layoutUnknown, c.unknown) << what << ": " << error;
        }
    }
}

TEST(LayoutTable, HelpListsEveryRowWithinEightyColumns) {
    const std::string help = LayoutHelp();
    const std::vector<std::string> lines = Split(help, '\n');
    std::vector<std::string> listed;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
        // The 16-character minimum keeps line[2] and the name search in range. A line whose third
        // character is not a space starts a layout's entry, with its name running from column 2 to
        // the next space; continuation lines are indented further.
        ASSERT_GE(line.size(), 16u) << line;
        if (line[2] != ' ') listed.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    std::vector<std::string> names;
    for (const LayoutRow& row : AllLayouts()) names.push_back(row.name);
    // Comparing the vectors checks the order of the names as well as the set.
    EXPECT_EQ(listed, names) << help;
}

// The dialog's filter is pairs of a label naming its patterns and the
// patterns: the images the decoder reads, then each array file's
// extension once, every one of which the importer takes for an array.
TEST(LayoutTable, DialogFilterOffersWhatTheImporterReads) {
    const std::vector<std::string> parts = Split(ImportFileFilter(), '|');
    // The filter is label|patterns|label|patterns: exactly two pairs, one for images and one for
    // arrays.
    ASSERT_EQ(parts.size(), 4u) << ImportFileFilter();
    EXPECT_EQ(parts[0], "Images (" + parts[1] + ")");
    EXPECT_EQ(parts[2], "Arrays (" + parts[3] + ")");
    const std::vector<std::string> images = Split(parts[1], ';');
    ASSERT_EQ(images.size(), ImageExtensions().size());
    // Image patterns follow ImageExtensions in its order, each being "*" followed by the extension
    // as given.
    for (std::size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i], "*" + ImageExtensions()[i]);
    const std::vector<std::string> arrays = Split(parts[3], ';');
    EXPECT_EQ(std::set<std::string>(arrays.begin(), arrays.end()).size(), arrays.size()) << parts[3];
    for (const char* pattern : {"*.h5", "*.hdf5", "*.he5", "*.mat", "*.npy"})
        EXPECT_NE(std::find(arrays.begin(), arrays.end(), pattern), arrays.end()) << pattern;
    for (const std::string& pattern : arrays) {
        // substr(1) drops the "*" and leaves the dotted extension; the upper-case check below
        // requires the match to ignore case.
        EXPECT_TRUE(HasArrayExtension("scene" + pattern.substr(1))) << pattern;
        std::string upper = "SCENE" + pattern.substr(1);
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(HasArrayExtension(upper)) << upper;
    }
    // Names that must be refused: an extension alone as the whole name, an array extension
    // followed by another, an empty extension, and one with extra characters after it.
    for (const char* name : {"scene.png", "h5", "scene.h5.png", "scene.", "scene.npy5"})
        EXPECT_FALSE(HasArrayExtension(name)) << name;
}

// The manual page is a static file: its list of layouts must be the
// table's, in the table's order.
TEST(LayoutTable, ManualPageListsEveryRow) {
    std::ifstream page(MIRELO_PACK_MAN_PAGE);
    // MIRELO_PACK_MAN_PAGE is a macro naming the page's path; the test stops at once if the file
    // cannot be opened.
    ASSERT_TRUE(page) << MIRELO_PACK_MAN_PAGE;
    std::vector<std::string> listed;
    std::string line, previous;
    bool description = false;
    while (std::getline(page, line)) {
        // Any .SH heading switches sections, so only lines under DESCRIPTION count, and the first
        // .PP inside that section ends the list of layouts.
        if (line.compare(0, 3, ".SH") == 0) description = line == ".SH DESCRIPTION";
        if (description && line == ".PP") break;
        // Each layout entry is a .TP line followed by a .B line that holds its name.
        if (description && previous == ".TP" && line.compare(0, 3, ".B ") == 0) {
            std::string name = line.substr(3);
            // The page writes hyphens as \- escapes, so each one is turned back into a plain
            // hyphen before comparing with the table's names.
            for (std::size_t at; (at = name.find("\\-")) != std::string::npos;) name.replace(at, 2, "-");
            listed.push_back(name);
        }
        previous = line;
    }
    std::vector<std::string> names;
    for (const LayoutRow& row : AllLayouts()) names.push_back(row.name);
    EXPECT_EQ(listed, names);
}

}  // namespace
