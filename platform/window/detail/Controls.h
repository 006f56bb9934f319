#pragma once

// The control classes a dialog template can name, as widgets that answer
// their messages. Internal to the layer.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "platform/base/DialogTemplate.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

// What every control knows about itself once it is registered.
struct ControlIdentity {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    int id = 0;
    void NotifyClicked() const;  // WM_COMMAND BN_CLICKED to the parent
};

// Text messages common to the text-bearing controls.
bool HandleTextMessage(QString& text, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// "Static" with SS_LEFT, SS_CENTER, SS_RIGHT: text; '&' marks a mnemonic that
// focuses the next tab-stop control, unless SS_NOPREFIX shows it literally.
class StaticText : public QLabel, public ControlWindow {
public:
    StaticText(const QString& text, DWORD style, QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool HasMnemonic() const;
    ControlIdentity identity;

private:
    DWORD m_style;
};

// "Static" with SS_ETCHEDFRAME: an etched rectangle.
class StaticFrame : public QFrame, public ControlWindow {
public:
    explicit StaticFrame(QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    ControlIdentity identity;
};

// "Static" with SS_ICON: an icon of the program's resources, at its own size.
class StaticIcon : public QLabel, public ControlWindow {
public:
    StaticIcon(HICON icon, QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    ControlIdentity identity;
};

// "Button" with BS_PUSHBUTTON or BS_DEFPUSHBUTTON.
class PushButton : public QPushButton, public ControlWindow {
public:
    PushButton(const QString& text, DWORD style, QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool IsDefault() const { return m_default; }
    ControlIdentity identity;

private:
    bool m_default;
};

// "Button" with BS_CHECKBOX or BS_AUTOCHECKBOX; only the automatic kind
// toggles itself when clicked.
class CheckBox : public QCheckBox, public ControlWindow {
public:
    CheckBox(const QString& text, DWORD style, QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    ControlIdentity identity;

protected:
    void nextCheckState() override;
    bool event(QEvent* e) override;

private:
    bool m_automatic;
};

// "Button" with BS_RADIOBUTTON or BS_AUTORADIOBUTTON: the radio buttons of
// one dialog are one group, of which one is checked; only the automatic
// kind checks itself when clicked.
class RadioButton : public QRadioButton, public ControlWindow {
public:
    RadioButton(const QString& text, DWORD style, QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    ControlIdentity identity;

protected:
    void nextCheckState() override;

private:
    bool m_automatic;
};

// "Edit": one line of text the user types; with ES_NUMBER, digits only.
class EditBox : public QLineEdit, public ControlWindow {
public:
    EditBox(const QString& text, DWORD style, QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    ControlIdentity identity;
};

// "msctls_trackbar32": a horizontal slider with its ticks below. With
// TBS_AUTOTICKS there is a tick at every position until TBM_SETTICFREQ sets
// another frequency. Left/Up and Right/Down move it by one, Page Up/Down by
// a page (a fifth of the range unless set), Home and End to the ends.
class Trackbar : public QSlider, public ControlWindow {
public:
    Trackbar(DWORD style, QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    ControlIdentity identity;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RangeChanged();
    bool m_pageSet = false;
};

// "msctls_progress32": a bar that fills from the left, 0 to 100 unless
// PBM_SETRANGE32 sets another range. It takes no focus and no input.
class ProgressBar : public QProgressBar, public ControlWindow {
public:
    explicit ProgressBar(QWidget* parent);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    ControlIdentity identity;
};

// Builds the control of one template item (nullptr for an unknown class).
QWidget* CreateControl(const DialogItemTemplate& item, QWidget* parent, WindowKind& kind, ControlWindow*& control,
                       ControlIdentity*& identity);

}  // namespace mirelo
