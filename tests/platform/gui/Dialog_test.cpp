// Dialogs from templates on a real X server: geometry by the dialog-unit
// rule, the keyboard as a person uses it (Tab, mnemonics, trackbar keys,
// Enter, Escape, Alt+F4), the system menu, a nested modal dialog and F1.
// Keys and clicks go through the X server (xdotool).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "res/resource.h"
#include "tests/platform/Watchdog.h"
#include "tests/platform/gui/GuiSupport.h"

namespace {

// The centre of a control, on the screen.
std::string ControlCentre(const CDialog& dialog, int id) {
    // The centre is returned as "x y", ready for an xdotool mousemove.
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &r);
    // Integer halves, e.g. left 100 and right 151 give 125.
    return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

// The expected pixel rectangles are computed from the font metrics and compared with what the
// layer reports, from inside the dialog's init callback.
TEST(Dialog, ControlsArePlacedByDialogUnitsOfTheDialogFont) {
    Watchdog watchdog(30, "the geometry dialog did not close");
    // The rule, worked out independently: the system's sans-serif font at
    // 8 points; base x = rounded average width of A-Z a-z, base y = height.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded to nearest by adding 26 (half of 52) before
    // dividing: an advance of 338 gives 364 / 52 = 7.
    const int baseX = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
    const int baseY = metrics.height();
    // In device pixels, as the layer reports them.
    const qreal ratio = qApp->devicePixelRatio();
    // dlu * base / div is rounded with integer arithmetic (adding div / 2) and only then scaled to
    // device pixels. For cx 387, base x 6, div 4: (2322 + 2) / 4 = 581, and at ratio 1 that is 581
    // pixels.
    auto px = [ratio](int dlu, int base, int div) { return qRound((dlu * base + div / 2) / div * ratio); };

    const DialogTemplate* t = AfxFindDialogTemplate(IDD_VIEWER_DIALOG);
    ASSERT_NE(t, nullptr);
    CTestDialog dialog(IDD_VIEWER_DIALOG);
    dialog.onInit = [&](CTestDialog& d) {
        RECT client;
        ::GetClientRect(d.m_hWnd, &client);
        // Horizontal units are a quarter of base x, vertical units an eighth of base y.
        EXPECT_EQ(client.right, px(t->cx, baseX, 4)) << "base x " << baseX;
        EXPECT_EQ(client.bottom, px(t->cy, baseY, 8)) << "base y " << baseY;
        RECT origin;
        ::GetWindowRect(d.m_hWnd, &origin);
        for (std::size_t i = 0; i < t->itemCount; ++i) {
            const DialogItemTemplate& item = t->items[i];
            if (item.id == IDC_STATIC) continue;  // labels share one identifier
            HWND control = ::GetDlgItem(d.m_hWnd, item.id);
            ASSERT_NE(control, nullptr) << "control " << item.id;
            RECT r;
            ASSERT_TRUE(::GetWindowRect(control, &r));
            EXPECT_EQ(r.left - origin.left, px(item.x, baseX, 4)) << "control " << item.id;
            EXPECT_EQ(r.top - origin.top, px(item.y, baseY, 8)) << "control " << item.id;
            EXPECT_EQ(r.right - r.left, px(item.cx, baseX, 4)) << "control " << item.id;
            EXPECT_EQ(r.bottom - r.top, px(item.cy, baseY, 8)) << "control " << item.id;
            // A control's client rectangle starts at 0,0 and is as wide as its window rectangle.
            RECT c;
            ASSERT_TRUE(::GetClientRect(control, &c));
            EXPECT_EQ(c.left, 0);
            EXPECT_EQ(c.top, 0);
            EXPECT_EQ(c.right, r.right - r.left) << "control " << item.id;
        }
        // Ends the modal loop from inside init, so DoModal returns IDOK once the checks are done.
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Drives the viewer with real key presses. After each step it waits until the focus, and where one
// is given a control's reported state, matches the table.
TEST(Dialog, KeyboardMovesFocusTogglesAndSlides) {
    Watchdog watchdog(60, "the keyboard dialog did not close");
    // Each step: keys pressed, then the focused control and, for some, a
    // control's state that must follow.
    struct Step {
        const char* keys;
        int focus;
        int probe;  // control to read, 0 for none
        UINT message;
        LRESULT value;
    };
    // Both checks start checked, so alt+e and alt+n clear them and space sets one again. The DoF
    // slider runs 1..10 from 5: Right and Down add 1, Left and Up take 1 away, and Next from 1
    // gives 2. Translate X runs 0..100 from 50: Next gives 70, and four Priors clamp at 0.
    const Step steps[] = {
        {"", IDC_INTERPOLATE_CHECK, 0, 0, 0},  // the first tab stop has the focus
        {"Tab", IDC_DOF_CHECK, 0, 0, 0},
        {"Tab", IDC_DOF_SLIDER, 0, 0, 0},
        {"Tab", IDC_FOCUS_SLIDER, 0, 0, 0},
        {"Tab", IDC_TRANSLATE_X_SLIDER, 0, 0, 0},
        {"Tab", IDC_TRANSLATE_Y_SLIDER, 0, 0, 0},
        {"Tab", IDOK, 0, 0, 0},
        {"Tab", IDC_INTERPOLATE_CHECK, 0, 0, 0},  // round again
        {"shift+Tab", IDOK, 0, 0, 0},
        {"alt+d", IDC_DOF_SLIDER, 0, 0, 0},  // a label's mnemonic focuses the next tab stop
        {"alt+f", IDC_FOCUS_SLIDER, 0, 0, 0},
        {"alt+t", IDC_TRANSLATE_X_SLIDER, 0, 0, 0},
        {"alt+r", IDC_TRANSLATE_Y_SLIDER, 0, 0, 0},
        {"alt+e", IDC_INTERPOLATE_CHECK, IDC_INTERPOLATE_CHECK, BM_GETCHECK, BST_UNCHECKED},  // toggles
        {"alt+n", IDC_DOF_CHECK, IDC_DOF_CHECK, BM_GETCHECK, BST_UNCHECKED},
        {"space", IDC_DOF_CHECK, IDC_DOF_CHECK, BM_GETCHECK, BST_CHECKED},
        {"alt+d", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 5},
        {"Right", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 6},
        {"Down", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 7},
        {"Left", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 6},
        {"Up", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 5},
        {"End", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 10},
        {"Home", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 1},
        {"Next", IDC_DOF_SLIDER, IDC_DOF_SLIDER, TBM_GETPOS, 2},  // a page: a fifth of 1..10, at least 1
        {"alt+t Next", IDC_TRANSLATE_X_SLIDER, IDC_TRANSLATE_X_SLIDER, TBM_GETPOS, 70},  // a page of 0..100 is 20
        {"Prior Prior Prior Prior", IDC_TRANSLATE_X_SLIDER, IDC_TRANSLATE_X_SLIDER, TBM_GETPOS, 0},
    };
    CTestDialog dialog(IDD_VIEWER_DIALOG);
    Script script;
    dialog.onInit = [&](CTestDialog& d) {
        // Both checks are set here so that the mnemonic steps can show them toggling off.
        for (int id : {IDC_DOF_CHECK, IDC_INTERPOLATE_CHECK}) d.GetDlgItem(id)->SendMessage(BM_SETCHECK, BST_CHECKED);
        CWnd* dof = d.GetDlgItem(IDC_DOF_SLIDER);
        // FALSE is the redraw flag; only the final TBM_SETPOS asks for a redraw.
        dof->SendMessage(TBM_SETRANGEMIN, FALSE, 1);
        dof->SendMessage(TBM_SETRANGEMAX, FALSE, 10);
        dof->SendMessage(TBM_SETPOS, TRUE, 5);
        CWnd* x = d.GetDlgItem(IDC_TRANSLATE_X_SLIDER);
        x->SendMessage(TBM_SETRANGEMIN, FALSE, 0);
        x->SendMessage(TBM_SETRANGEMAX, FALSE, 100);
        x->SendMessage(TBM_SETPOS, TRUE, 50);
        // The script is built inside init and started at its end.
        script.WaitActive(d);
        for (const Step& step : steps) {
            const std::string keys = step.keys;
            // keys is captured by value because the string ends with this iteration. An empty step
            // sends nothing and only checks the starting focus.
            if (!keys.empty()) script.Do([keys] { Xdo("key --delay 40 " + keys); });
            script.Wait("focus on " + std::to_string(step.focus) + " after [" + keys + "]", [&d, step] {
                if (FocusedControlId(d.m_hWnd) != step.focus) return false;
                // probe 0 means focus alone decides the step.
                return !step.probe || d.GetDlgItem(step.probe)->SendMessage(step.message) == step.value;
            });
        }
        script.Do([&d] { d.EndDialog(IDOK); });
        script.Start(d);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The end code alone does not show that every step passed, so the script's own state is
    // checked too.
    EXPECT_TRUE(script.Finished());
}

// Each way of closing gets a fresh dialog and its own watchdog. Each case checks the end code,
// exactly one destroy message and a cleared handle.
TEST(Dialog, EveryWayOfClosingGivesItsEndCode) {
    struct Case {
        const char* how;
        std::function<void(CDialog&)> close;
        INT_PTR code;
    };
    // Enter gives IDOK even with the focus on a check box; Escape, Alt+F4 and the close box give
    // IDCANCEL.
    const Case cases[] = {
        {"Enter on a check box", [](CDialog&) { Xdo("key Return"); }, IDOK},
        {"Escape", [](CDialog&) { Xdo("key Escape"); }, IDCANCEL},
        {"Alt+F4", [](CDialog&) { Xdo("key alt+F4"); }, IDCANCEL},  // the window manager's close request
        {"the close box",
         [](CDialog& d) {
             RECT r;
             ::GetWindowRect(d.m_hWnd, &r);
             // The click lands 10 pixels above the rectangle GetWindowRect reports and 9 in from
             // its right edge, in the title bar where the close box is expected.
             Xdo("mousemove " + std::to_string(r.right - 9) + " " + std::to_string(r.top - 10) + " click 1");
         },
         IDCANCEL},
        {"a click on OK", [](CDialog& d) { Xdo("mousemove " + ControlCentre(d, IDOK) + " click 1"); }, IDOK},
        {"Enter on OK", [](CDialog&) { Xdo("key shift+Tab Return"); }, IDOK},
    };
    for (const Case& c : cases) {
        Watchdog watchdog(30, std::string("closing by ") + c.how);
        CTestDialog dialog(IDD_VIEWER_DIALOG);
        Script script;
        dialog.onInit = [&](CTestDialog& d) {
            // The final wait never succeeds; it keeps the script waiting until the dialog closes
            // and DoModal returns.
            script.WaitActive(d).Do([&] { c.close(d); }).Wait("the dialog to close", [] {
                return false;
            });  // DoModal returns and ends the script
            script.Start(d);
        };
        EXPECT_EQ(dialog.DoModal(), c.code) << c.how;
        // Exactly one destroy message, whichever way the dialog was closed.
        EXPECT_EQ(dialog.destroyMessages, 1) << c.how;
        EXPECT_EQ(dialog.m_hWnd, nullptr) << c.how;
        // The frame's ways of closing reach the handler as SC_CLOSE.
        if (std::string(c.how) == "Alt+F4" || std::string(c.how) == "the close box") {
            ASSERT_FALSE(dialog.sysCommands.empty());
            // The low four bits are masked off before the comparison, as system command values may
            // carry extra bits there.
            EXPECT_EQ(dialog.sysCommands.back() & 0xFFF0, static_cast<UINT>(SC_CLOSE));
        }
    }
}

// Items are appended to the system menu, which is opened with a right click; its last item is
// chosen. The About command must reach onSysCommand and run a nested modal box that disables its
// owner while open.
TEST(Dialog, SystemMenuCarriesAppendedItemsToOnSysCommand) {
    Watchdog watchdog(60, "the system menu dialog did not close");
    CTestDialog dialog(IDD_VIEWER_DIALOG);
    Script script;
    std::vector<std::string> shown;
    // Both flags start at the opposite of the expected value, so a check that never ran fails.
    BOOL ownerEnabledDuringNested = TRUE;
    BOOL ownerEnabledAfterNested = FALSE;
    INT_PTR nestedCode = 0;
    dialog.onSysCommand = [&](CTestDialog& d, UINT id) {
        // Any other system command goes to the base handler, so moving and closing still work.
        if ((id & 0xFFF0) != IDM_ABOUTBOX) {
            d.CDialog::OnSysCommand(id, 0);
            return;
        }
        // A nested modal dialog: no parent given, so the main window owns it.
        CTestDialog about(IDD_ABOUTBOX);
        Script nested;
        about.onInit = [&](CTestDialog& a) {
            // Read from the nested box's init, while its modal loop holds the owner.
            ownerEnabledDuringNested = ::IsWindowEnabled(d.m_hWnd);
            nested.WaitActive(a).Do([] { Xdo("key Escape"); });
            nested.Start(a);
        };
        // Returns only once the nested box has closed, so the next line sees the owner as it is
        // afterwards.
        nestedCode = about.DoModal();
        ownerEnabledAfterNested = ::IsWindowEnabled(d.m_hWnd);
    };
    dialog.onInit = [&](CTestDialog& d) {
        // Set so that the about box, given no parent, is owned by this dialog; it is reset after
        // DoModal.
        AfxGetApp()->m_pMainWnd = &d;
        CMenu* menu = d.GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        menu->AppendMenu(MF_SEPARATOR);
        // The handler compares this identifier after masking its low four bits.
        menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, "&About Mirelo...");
        // The popup, as shown: a right click on the dialog's background.
        script.WaitActive(d)
            .Do([&d] {
                RECT r;
                ::GetWindowRect(d.m_hWnd, &r);
                Xdo("mousemove " + std::to_string(r.right - 40) + " " + std::to_string(r.bottom - 10) + " click 3");
            })
            .Wait("the system menu to open",
                  [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; })
            .Do([&] {
                for (QAction* action : qobject_cast<QMenu*>(QApplication::activePopupWidget())->actions())
                    shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
                Xdo("key Up Return");  // the last item
            })
            .Wait(
                "the About command and its box", [&] { return nestedCode != 0; }, 15000)
            .Do([&d] { d.EndDialog(IDOK); });
        script.Start(d);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    AfxGetApp()->m_pMainWnd = nullptr;
    // Move and Close are the layer's own entries; the appended separator and About item follow,
    // and the tab separates the shortcut text.
    const std::vector<std::string> expected = {"&Move", "-", "&Close\tAlt+F4", "-", "&About Mirelo..."};
    EXPECT_EQ(shown, expected);
    ASSERT_FALSE(dialog.sysCommands.empty());
    // The first system command to arrive must be the About command.
    EXPECT_EQ(dialog.sysCommands.front(), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(nestedCode, IDCANCEL);
    EXPECT_FALSE(ownerEnabledDuringNested);
    EXPECT_TRUE(ownerEnabledAfterNested);
}

// F1 with no help file must show a message box titled with the application name, and must record
// the dialog's help context.
TEST(Dialog, F1WithNoHelpFileSaysSo) {
    Watchdog watchdog(60, "the help dialog did not close");
    CTestDialog dialog(IDD_VIEWER_DIALOG);
    Script script;
    std::string boxText, boxTitle;
    bool titleOnScreen = false;
    dialog.onInit = [&](CTestDialog& d) {
        AfxGetApp()->m_pMainWnd = &d;
        // Reset first, so that a value left by an earlier test cannot pass.
        g_lastHelpContext = 0;
        script.WaitActive(d)
            .Do([] { Xdo("key F1"); })
            .Wait("the message box",
                  [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; })
            .WaitOrGoOn(
                "the message box's title on screen",
                [] { return Xdo(std::string("search --onlyvisible --name '^") + AfxGetApp()->m_pszAppName + "$'"); })
            .Do([&] {
                // The box is read while it is still the active modal widget.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                boxText = box->text().toStdString();
                boxTitle = box->windowTitle().toStdString();
                // The title a person sees in the frame: the application's name.
                titleOnScreen = Xdo(std::string("search --onlyvisible --name '^") + AfxGetApp()->m_pszAppName + "$'");
                // Return closes the box; once the dialog is active again, Escape ends it with
                // IDCANCEL.
                Xdo("key Return");
            })
            .Wait("the message box to close", [] { return QApplication::activeModalWidget() == nullptr; })
            .WaitActive(d)
            .Do([] { Xdo("key Escape"); });
        script.Start(d);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    AfxGetApp()->m_pMainWnd = nullptr;
    EXPECT_EQ(boxText, "Failed to launch help.");
    EXPECT_EQ(boxTitle, AfxGetApp()->m_pszAppName);
    EXPECT_TRUE(titleOnScreen);
    // The help context is HID_BASE_RESOURCE plus the dialog's template identifier.
    EXPECT_EQ(g_lastHelpContext, static_cast<DWORD_PTR>(HID_BASE_RESOURCE + IDD_VIEWER_DIALOG));
    const std::string help = AfxGetApp()->m_pszHelpFilePath;
    // Only the help path's last four characters are checked.
    EXPECT_EQ(help.substr(help.size() - 4), ".HLP") << help;
}

}  // namespace
