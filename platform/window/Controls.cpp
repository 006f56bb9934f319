/*
 * Implements the dialog controls as Qt widgets that answer Win32-style control messages through
 * HandleMessage and report clicks to their parent as WM_COMMAND through their identity.
 * CreateControl chooses the widget from a dialog item's class name and style, and returns it
 * together with its kind, its message interface and its identity. The text messages are handled
 * once, in HandleTextMessage, on a QString read as UTF-8; HandleWidgetText reads the widget's
 * text, runs them on it, and writes the text back only for WM_SETTEXT. A handler sets handled to
 * false for messages it does not know, leaving them to its caller.
 */
#include "platform/window/detail/Controls.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcutEvent>

#include <algorithm>
#include <cstring>

#include "platform/window/detail/Icon.h"

namespace mirelo {

void ControlIdentity::NotifyClicked() const {
    // With no parent nothing is sent. The low word of wParam is the control's id, the high word
    // BN_CLICKED, and lParam the control's own handle.
    if (parent) ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

bool HandleTextMessage(QString& text, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_SETTEXT:
        // A null text pointer sets the text to empty.
        text = QString::fromUtf8(reinterpret_cast<const char*>(lParam) ? reinterpret_cast<const char*>(lParam) : "");
        result = TRUE;
        return true;
    case WM_GETTEXT: {
        const QByteArray utf8 = text.toUtf8();
        char* buffer = reinterpret_cast<char*>(lParam);
        const std::size_t capacity = static_cast<std::size_t>(wParam);
        // With no buffer or a capacity of 0 nothing is written, and the result is 0.
        if (!buffer || capacity == 0) {
            result = 0;
            return true;
        }
        // One byte is kept for the terminator: with "Hello" and a capacity of 4, "Hel" is copied
        // and 3 returned.
        const std::size_t n = std::min<std::size_t>(utf8.size(), capacity - 1);
        std::memcpy(buffer, utf8.constData(), n);
        buffer[n] = '\0';
        result = static_cast<LRESULT>(n);
        return true;
    }
    // The length is counted in UTF-8 bytes, not characters: "é" counts 2.
    case WM_GETTEXTLENGTH: result = text.toUtf8().size(); return true;
    default: return false;
    }
}

namespace {

// The text messages of a control that shows its text itself.
template <typename Widget>
LRESULT HandleWidgetText(Widget& widget, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    QString t = widget.text();
    LRESULT result = 0;
    handled = HandleTextMessage(t, message, wParam, lParam, result);
    // Only WM_SETTEXT writes back; the other text messages leave the widget alone.
    if (handled && message == WM_SETTEXT) widget.setText(t);
    return result;
}

}  // namespace

// --- Statics -------------------------------------------------------------------

StaticText::StaticText(const QString& text, DWORD style, QWidget* parent) : QLabel(parent), m_style(style) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignTop | ((style & SS_TYPEMASK) == SS_CENTER  ? Qt::AlignHCenter
                                 : (style & SS_TYPEMASK) == SS_RIGHT ? Qt::AlignRight
                                                                     : Qt::AlignLeft));
    setText(text);
    setFocusPolicy(Qt::NoFocus);
}

bool StaticText::HasMnemonic() const {
    if (m_style & SS_NOPREFIX) return false;
    const QString t = text();
    // "&&" is a literal ampersand and is skipped in pairs; any other character after '&' is a
    // mnemonic. "Save && Quit" gives false, "&Save" true, and a trailing '&' is never counted.
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '&') continue;
        if (t[i + 1] != '&') return true;
        ++i;
    }
    return false;
}

LRESULT StaticText::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    return HandleWidgetText(*this, message, wParam, lParam, handled);
}

StaticFrame::StaticFrame(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
}

LRESULT StaticFrame::HandleMessage(UINT, WPARAM, LPARAM, bool& handled) {
    // A frame answers no message, so the caller's default handling applies.
    handled = false;
    return 0;
}

StaticIcon::StaticIcon(HICON icon, QWidget* parent) : QLabel(parent) {
    // Sized to the system's icon width.
    const int size = ::GetSystemMetrics(SM_CXICON);
    setPixmap(IconPixmap(icon, size));
    setFocusPolicy(Qt::NoFocus);
}

LRESULT StaticIcon::HandleMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

// --- Buttons -------------------------------------------------------------------

PushButton::PushButton(const QString& text, DWORD style, QWidget* parent)
    : QPushButton(text, parent), m_default((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    // Only BS_DEFPUSHBUTTON makes a button the default; with autoDefault on, Qt lets a focused
    // push button in a dialog take over Enter.
    setAutoDefault(false);
    setDefault(m_default);
    connect(this, &QPushButton::clicked, this, [this] { identity.NotifyClicked(); });
}

LRESULT PushButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    return HandleWidgetText(*this, message, wParam, lParam, handled);
}

CheckBox::CheckBox(const QString& text, DWORD style, QWidget* parent)
    : QCheckBox(text, parent), m_automatic((style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
    connect(this, &QCheckBox::clicked, this, [this] { identity.NotifyClicked(); });
}

void CheckBox::nextCheckState() {
    // A non-automatic box keeps its state on a click; clicked still fires, so the parent gets
    // BN_CLICKED and sets the state with BM_SETCHECK.
    if (m_automatic) QCheckBox::nextCheckState();
}

bool CheckBox::event(QEvent* e) {
    // Its mnemonic focuses the box and clicks it at once. Qt's own answer is
    // an animated click that ends 100 ms later, so a second press within that
    // time would toggle nothing.
    if (e->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
        setFocus(Qt::ShortcutFocusReason);
        click();
        return true;
    }
    // Other events, including ambiguous shortcuts, go to Qt.
    return QCheckBox::event(e);
}

LRESULT CheckBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case BM_GETCHECK:
        return checkState() == Qt::Checked            ? BST_CHECKED
               : checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                      : BST_UNCHECKED;
    case BM_SETCHECK:
        // Tristate is on only while the state is BST_INDETERMINATE, so after any other state
        // clicks cycle between checked and unchecked. Any value other than checked or
        // indeterminate unchecks the box.
        setTristate(wParam == BST_INDETERMINATE);
        setCheckState(wParam == BST_CHECKED         ? Qt::Checked
                      : wParam == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
        return 0;
    default: return HandleWidgetText(*this, message, wParam, lParam, handled);
    }
}

RadioButton::RadioButton(const QString& text, DWORD style, QWidget* parent)
    : QRadioButton(text, parent), m_automatic((style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
    connect(this, &QRadioButton::clicked, this, [this] { identity.NotifyClicked(); });
}

void RadioButton::nextCheckState() {
    if (m_automatic) QRadioButton::nextCheckState();
}

LRESULT RadioButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case BM_GETCHECK: return isChecked() ? BST_CHECKED : BST_UNCHECKED;
    // Any value other than BST_CHECKED unchecks the button.
    case BM_SETCHECK: setChecked(wParam == BST_CHECKED); return 0;
    default: return HandleWidgetText(*this, message, wParam, lParam, handled);
    }
}

// --- Edit ----------------------------------------------------------------------

EditBox::EditBox(const QString& text, DWORD style, QWidget* parent) : QLineEdit(text, parent) {
    // Only digits are accepted, and an empty text too; the validator is parented to the box and is
    // deleted with it.
    if (style & ES_NUMBER) setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
}

LRESULT EditBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    return HandleWidgetText(*this, message, wParam, lParam, handled);
}

// --- Trackbar ------------------------------------------------------------------

Trackbar::Trackbar(DWORD style, QWidget* parent) : QSlider(style & TBS_VERT ? Qt::Vertical : Qt::Horizontal, parent) {
    // The range defaults to 0..100.
    setRange(0, 100);
    setSingleStep(1);
    // Ticks are drawn only with TBS_AUTOTICKS: one per position by default.
    const bool ticks = (style & TBS_AUTOTICKS) && !(style & TBS_NOTICKS);
    // Ticks go to the right of a vertical bar and below a horizontal one.
    setTickPosition(!ticks ? QSlider::NoTicks : style & TBS_VERT ? QSlider::TicksRight : QSlider::TicksBelow);
    setTickInterval(1);
    RangeChanged();
}

void Trackbar::RangeChanged() {
    // Until TBM_SETPAGESIZE sets a page, the page is a fifth of the span and at least 1: 0..100
    // gives 20, 0..3 gives 1.
    if (!m_pageSet) setPageStep(std::max(1, (maximum() - minimum()) / 5));
}

LRESULT Trackbar::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    const int value = static_cast<int>(lParam);
    switch (message) {
    case TBM_GETPOS: return this->value();
    case TBM_GETRANGEMIN: return minimum();
    case TBM_GETRANGEMAX: return maximum();
    case TBM_SETPOS: setValue(value); return 0;
    case TBM_SETRANGE:
        // Both words are read as signed 16-bit values: an lParam of 0x0064FFF6 gives a range of
        // -10 to 100.
        setRange(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        RangeChanged();
        return 0;
    case TBM_SETRANGEMIN:
        setMinimum(value);
        RangeChanged();
        return 0;
    case TBM_SETRANGEMAX:
        setMaximum(value);
        RangeChanged();
        return 0;
    case TBM_SETTICFREQ:
        // Ignored when no ticks are drawn; a frequency of 0 or less becomes 1.
        if (tickPosition() != QSlider::NoTicks) setTickInterval(std::max(1, static_cast<int>(wParam)));
        return 0;
    case TBM_SETPAGESIZE: {
        const int old = pageStep();
        setPageStep(value);
        // From now on, range changes keep this page size.
        m_pageSet = true;
        return old;
    }
    case TBM_GETPAGESIZE: return pageStep();
    case TBM_SETLINESIZE: {
        const int old = singleStep();
        setSingleStep(value);
        return old;
    }
    case TBM_GETLINESIZE: return singleStep();
    default: handled = false; return 0;
    }
}

void Trackbar::keyPressEvent(QKeyEvent* event) {
    // Alt and Ctrl combinations are ignored so that they pass on to the parent widget.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    // Left and Up both lower the value and Right and Down raise it, whatever the orientation;
    // setValue keeps the result inside the range.
    case Qt::Key_Up: setValue(value() - singleStep()); break;
    case Qt::Key_Right:
    case Qt::Key_Down: setValue(value() + singleStep()); break;
    case Qt::Key_PageUp: setValue(value() - pageStep()); break;
    case Qt::Key_PageDown: setValue(value() + pageStep()); break;
    case Qt::Key_Home: setValue(minimum()); break;
    case Qt::Key_End: setValue(maximum()); break;
    // Keys not listed here, Tab and Enter among them, pass on to the parent.
    default: event->ignore(); return;
    }
    event->accept();
}

// --- Progress bar --------------------------------------------------------------

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    // No percentage text is drawn.
    setTextVisible(false);
    setFocusPolicy(Qt::NoFocus);
}

LRESULT ProgressBar::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
    case PBM_SETRANGE32: {
        // The old range is packed with the minimum in the low word and the maximum in the high
        // word, each cut to 16 bits.
        const LRESULT old = MAKELPARAM(minimum(), maximum());
        setRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return old;
    }
    // A non-zero wParam asks for the minimum, zero for the maximum.
    case PBM_GETRANGE: return wParam ? minimum() : maximum();
    case PBM_SETPOS: {
        const int old = value();
        // The new position is clamped into the range, and the old one is returned.
        setValue(std::clamp(static_cast<int>(wParam), minimum(), maximum()));
        return old;
    }
    case PBM_GETPOS: return value();
    default: handled = false; return 0;
    }
}

// --- Factory -------------------------------------------------------------------

QWidget* CreateControl(const DialogItemTemplate& item, QWidget* parent, WindowKind& kind, ControlWindow*& control,
                       ControlIdentity*& identity) {
    // Class names are compared in lower case; a null class name matches no class.
    const QString className = QString::fromLatin1(item.className ? item.className : "").toLower();
    const QString text = QString::fromUtf8(item.text ? item.text : "");
    if (className == "static") {
        kind = WindowKind::Static;
        // Any static type other than an etched frame or an icon becomes text.
        switch (item.style & SS_TYPEMASK) {
        case SS_ETCHEDFRAME: {
            auto* w = new StaticFrame(parent);
            control = w;
            identity = &w->identity;
            return w;
        }
        case SS_ICON: {
            // The icon is found by the item's ordinal.
            auto* w = new StaticIcon(LoadIconResource(item.textOrdinal), parent);
            control = w;
            identity = &w->identity;
            return w;
        }
        default: {
            auto* w = new StaticText(text, item.style, parent);
            control = w;
            identity = &w->identity;
            return w;
        }
        }
    }
    if (className == "button") {
        kind = WindowKind::Button;
        const DWORD type = item.style & BS_TYPEMASK;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            auto* w = new RadioButton(text, item.style, parent);
            control = w;
            identity = &w->identity;
            return w;
        }
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
            auto* w = new CheckBox(text, item.style, parent);
            control = w;
            identity = &w->identity;
            return w;
        }
        // Any other button type becomes a push button.
        auto* w = new PushButton(text, item.style, parent);
        control = w;
        identity = &w->identity;
        return w;
    }
    if (className == "edit") {
        kind = WindowKind::Edit;
        auto* w = new EditBox(text, item.style, parent);
        control = w;
        identity = &w->identity;
        return w;
    }
    if (className == "msctls_trackbar32") {
        kind = WindowKind::Trackbar;
        auto* w = new Trackbar(item.style, parent);
        control = w;
        identity = &w->identity;
        return w;
    }
    if (className == "msctls_progress32") {
        kind = WindowKind::Progress;
        auto* w = new ProgressBar(parent);
        control = w;
        identity = &w->identity;
        return w;
    }
    // For an unknown class, nothing is created and kind, control and identity are left as they
    // were.
    return nullptr;
}

}  // namespace mirelo
