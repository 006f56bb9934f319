// The program's resources as the layer reads them: the two templates, the
// string table and the version record.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "res/Resources.h"
#include "res/resource.h"

namespace {

// Each test of this fixture starts by registering MireloResources(), so every lookup below
// searches the same set whichever test ran first.
class Resources : public ::testing::Test {
protected:
    void SetUp() override { AfxRegisterResources(MireloResources()); }
};

// The header fields of both templates are compared with fixed values. Only the viewer is extended,
// and an identifier with no template (999) gives nullptr.
TEST_F(Resources, TemplatesCarryTheirWindowValues) {
    const DialogTemplate* viewer = AfxFindDialogTemplate(IDD_VIEWER_DIALOG);
    const DialogTemplate* about = AfxFindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(about, nullptr);
    // Style words are compared whole, exactly as the template holds them.
    EXPECT_EQ(viewer->style, 0x90C800C0u);
    EXPECT_EQ(viewer->exStyle, 0x00040000u);
    // cx and cy are in dialog units, not pixels; the GUI test turns them into pixels through the
    // dialog font.
    EXPECT_EQ(viewer->cx, 387);
    EXPECT_EQ(viewer->cy, 217);
    EXPECT_STREQ(viewer->caption, "Light Field Viewer");
    EXPECT_STREQ(viewer->typeface, "MS Sans Serif");
    EXPECT_EQ(viewer->pointSize, 8);
    EXPECT_EQ(viewer->charset, 1);
    EXPECT_TRUE(viewer->extended);
    EXPECT_EQ(about->style, 0x80C800C0u);
    EXPECT_EQ(about->exStyle, 0u);
    EXPECT_EQ(about->cx, 235);
    EXPECT_EQ(about->cy, 55);
    EXPECT_STREQ(about->caption, "About Mirelo");
    EXPECT_FALSE(about->extended);
    EXPECT_EQ(AfxFindDialogTemplate(999), nullptr);
}

// Items must come back in template order, which is also the tab order the keyboard test walks;
// every item is listed, labels included.
TEST_F(Resources, ViewerControlsInTabOrder) {
    struct Expected {
        int id;
        const char* cls;
        const char* text;
        short x, y, cx, cy;
        DWORD style;
    };
    // IDC_STATIC appears four times because the labels share one identifier, so only position and
    // text tell them apart.
    const Expected expected[] = {
        {IDC_VIEW_AREA, "Static", "", 7, 7, 216, 203, 0x50000012},
        {IDC_INTERPOLATE_CHECK, "Button", "&Enable Interpolation", 231, 36, 95, 11, 0x50010003},
        {IDC_DOF_CHECK, "Button", "E&nable Depth of Field", 231, 50, 95, 11, 0x50010003},
        {IDC_STATIC, "Static", "&Depth of Field", 231, 66, 69, 10, 0x50020000},
        {IDC_DOF_SLIDER, "msctls_trackbar32", "Slider1", 231, 79, 149, 16, 0x50010001},
        {IDC_STATIC, "Static", "&Focal Distance", 231, 100, 69, 10, 0x50020000},
        {IDC_FOCUS_SLIDER, "msctls_trackbar32", "Slider1", 231, 113, 149, 16, 0x50010001},
        {IDC_STATIC, "Static", "&Translate X", 231, 134, 69, 10, 0x50020000},
        {IDC_TRANSLATE_X_SLIDER, "msctls_trackbar32", "Slider1", 231, 147, 149, 16, 0x50010001},
        {IDC_STATIC, "Static", "T&ranslate Y", 231, 169, 69, 10, 0x50020000},
        {IDC_TRANSLATE_Y_SLIDER, "msctls_trackbar32", "Slider1", 231, 182, 149, 16, 0x50010001},
        {IDOK, "Button", "OK", 330, 7, 50, 14, 0x50010001},
    };
    const DialogTemplate* viewer = AfxFindDialogTemplate(IDD_VIEWER_DIALOG);
    ASSERT_NE(viewer, nullptr);
    // The count is asserted first so that the loop never indexes past the end of either array.
    ASSERT_EQ(viewer->itemCount, std::size(expected));
    for (std::size_t i = 0; i < viewer->itemCount; ++i) {
        const DialogItemTemplate& item = viewer->items[i];
        const Expected& e = expected[i];
        EXPECT_EQ(item.id, e.id) << "item " << i;
        EXPECT_STREQ(item.className, e.cls) << "item " << i;
        EXPECT_STREQ(item.text, e.text) << "item " << i;
        EXPECT_EQ(item.x, e.x) << "item " << i;
        EXPECT_EQ(item.y, e.y) << "item " << i;
        EXPECT_EQ(item.cx, e.cx) << "item " << i;
        EXPECT_EQ(item.cy, e.cy) << "item " << i;
        EXPECT_EQ(item.style, e.style) << "item " << i;
        // No viewer item has an extended style.
        EXPECT_EQ(item.exStyle, 0u) << "item " << i;
    }
}

// The first item names the icon by resource number (textOrdinal), not by text.
TEST_F(Resources, AboutBoxShowsTheIconByNumber) {
    const DialogTemplate* about = AfxFindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    ASSERT_EQ(about->itemCount, 3u);
    EXPECT_EQ(about->items[0].style, 0x50000003u);
    EXPECT_EQ(about->items[0].textOrdinal, IDR_MAINFRAME);
    EXPECT_STREQ(about->items[1].text, "Mirelo Version 1.0");
    EXPECT_EQ(about->items[1].style, 0x50020080u);
    EXPECT_EQ(about->items[2].id, IDOK);
    EXPECT_EQ(about->items[2].style, 0x50030001u);
}

TEST_F(Resources, StringsAndVersion) {
    CString text;
    // A string that exists loads and gives TRUE; one that does not (12345) gives FALSE and leaves
    // the string's earlier content, "kept", untouched.
    EXPECT_TRUE(text.LoadString(IDS_ABOUTBOX));
    EXPECT_EQ(text, "&About Mirelo...");
    CString missing("kept");
    EXPECT_FALSE(missing.LoadString(12345));
    EXPECT_EQ(missing, "kept");

    // Both four-part numbers must read 1, 0, 0, 1, matching the "FileVersion" and "ProductVersion"
    // strings checked below.
    const VersionInfo* version = AfxGetVersionInfo();
    ASSERT_NE(version, nullptr);
    const WORD expectedVersion[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(version->fileVersion[i], expectedVersion[i]) << "part " << i;
        EXPECT_EQ(version->productVersion[i], expectedVersion[i]) << "part " << i;
    }
    EXPECT_EQ(version->fileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(version->fileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(version->fileFlags, 0u);
    EXPECT_EQ(version->language, 0x0409);
    EXPECT_EQ(version->codePage, 1200);
    // A linear search of the version strings by name. An absent name gives "(missing)", which no
    // expected value equals, so a missing entry fails as a mismatch rather than as an error.
    auto value = [&](const char* name) -> std::string {
        for (std::size_t i = 0; i < version->stringCount; ++i)
            if (std::strcmp(version->strings[i].name, name) == 0) return version->strings[i].value;
        return "(missing)";
    };
    EXPECT_EQ(value("FileVersion"), "1, 0, 0, 1");
    EXPECT_EQ(value("ProductVersion"), "1, 0, 0, 1");
    for (const char* name : {"FileDescription", "InternalName", "OriginalFilename", "ProductName"})
        EXPECT_EQ(value(name), "Mirelo") << name;
    // These entries must exist with an empty value; if either is absent, "(missing)" makes the
    // check fail.
    EXPECT_EQ(value("CompanyName"), "");
    EXPECT_EQ(value("LegalTrademarks"), "");
}

// The icon is held as the bytes of an ICO file, and only its six-byte header is checked.
TEST_F(Resources, TheIconIsEmbedded) {
    const IconResource* icon = AfxFindIconResource(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    // At least six bytes, so the three 16-bit reads below stay inside the buffer.
    ASSERT_GE(icon->size, 6u);
    // An ICO file: reserved 0, type 1, two images.
    EXPECT_EQ(icon->bytes[0] | icon->bytes[1] << 8, 0);
    // Each field is little-endian: the low byte comes first and the second byte is shifted up by
    // 8.
    EXPECT_EQ(icon->bytes[2] | icon->bytes[3] << 8, 1);
    EXPECT_EQ(icon->bytes[4] | icon->bytes[5] << 8, 2);
}

}  // namespace
