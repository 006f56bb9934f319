#include "platform/window/detail/DialogWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>
#include <vector>

#include "platform/window/App.h"
#include "platform/window/detail/Controls.h"
#include "platform/window/detail/Input.h"
#include "platform/window/detail/SystemMenu.h"
#include "platform/window/detail/WindowRecord.h"

namespace mirelo {

namespace {

// a * b / c, rounded half away from zero.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

int DialogUnits::X(int dlu) const { return MulDiv(dlu, baseX, 4); }
int DialogUnits::Y(int dlu) const { return MulDiv(dlu, baseY, 8); }

QFont DialogFont(const DialogTemplate& t) {
    QFont font = QApplication::font();
    if (!(t.style & DS_SETFONT) || !t.typeface) return font;
    const QString face = QString::fromUtf8(t.typeface);
    // The classic dialog faces stand for the system's sans-serif font.
    if (face == "MS Sans Serif" || face == "MS Shell Dlg" || face == "MS Shell Dlg 2")
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    else
        font.setFamily(face);
    font.setStyleHint(QFont::SansSerif);
    if (t.pointSize > 0) font.setPointSize(t.pointSize);
    if (t.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(t.weight, 1, 1000)));
    font.setItalic(t.italic != 0);
    return font;
}

DialogUnits DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits{(letters + 26) / 52, metrics.height()};
}

// --- The window ----------------------------------------------------------------

DialogWidget::DialogWidget(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags) { installEventFilter(this); }

QWidget* DialogWidget::FirstTabStop() const {
    for (HWND child : WindowRegistry::Instance().Children(hwnd)) {
        std::shared_ptr<WindowRecord> record = OwnedRecord(child);
        if (!record || record->kind == WindowKind::Dialog || !(record->style & WS_TABSTOP)) continue;
        QWidget* w = record->widget;
        if (w && w->isEnabled() && !w->isHidden()) return w;
    }
    return nullptr;
}

void DialogWidget::CentreOver(QWidget* owner) {
    m_centreOver = owner;
    m_centrePending = true;
    Centre();
}

void DialogWidget::Centre() {
    QRect area;
    if (m_centreOver) {
        area = m_centreOver->window()->frameGeometry();
    } else {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s) return;
        area = s->availableGeometry();
    }
    const QSize size = frameGeometry().size();
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The close box and the window manager's close request are SC_CLOSE; the
    // handlers decide whether and how the window goes.
    event->ignore();
    ::SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The background: the dialog itself or a static control (the view area
    // included, whose GL window lets the click through). Other controls keep
    // their right click.
    for (QWidget* w = childAt(event->pos()); w && w != this; w = w->parentWidget()) {
        std::shared_ptr<WindowRecord> record = OwnedRecord(WindowRegistry::Instance().FromWidget(w));
        if (!record) continue;
        if (record->kind != WindowKind::Static) return;
        break;
    }
    ShowSystemMenu(hwnd, event->globalPos());
}

void DialogWidget::paintEvent(QPaintEvent*) {
    if (m_centrePending && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        m_centrePending = false;
        Centre();
    }
    std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd);
    if (!record) return;
    QPainter painter(this);
    record->painter = &painter;
    ::SendMessage(hwnd, WM_PAINT, 0, 0);
    record->painter = nullptr;
}

void DialogWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        if (std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd)) RefreshCopies(*record);
}

void DialogWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd)) RefreshCopies(*record);
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The dialog's own look at the key comes first, once: on the widget
        // the key went to, not again as it passes up to the dialog.
        QWidget* focus = QApplication::focusWidget();
        if ((watched == focus || (watched == this && !focus)) &&
            PreTranslateKey(hwnd, WindowRegistry::Instance().FromWidget(focus), *key))
            return true;
        if (HandleDialogKey(key)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The mouse reaches the dialog on its background and on its statics, which
// let it through; the controls that take it keep it.
void DialogWidget::mousePressEvent(QMouseEvent* event) {
    if (!SendMouseMessage(hwnd, *this, *event)) QWidget::mousePressEvent(event);
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!SendMouseMessage(hwnd, *this, *event)) QWidget::mouseReleaseEvent(event);
}

void DialogWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!SendMouseMessage(hwnd, *this, *event)) QWidget::mouseMoveEvent(event);
}

void DialogWidget::wheelEvent(QWheelEvent* event) { SendWheelMessage(hwnd, *this, *event); }

namespace {

// The local files and folders a drag carries; empty when it carries
// anything else.
std::vector<std::string> DraggedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        // The path's own bytes, from its percent-encoding: toLocalFile goes
        // through UTF-8, which loses a name that is not valid UTF-8.
        paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    }
    return paths;
}

}  // namespace

void DialogWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDroppedFiles(hwnd) && !DraggedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void DialogWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDroppedFiles(hwnd) && !DraggedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void DialogWidget::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = DraggedPaths(event->mimeData());
    if (paths.empty() || !AcceptsDroppedFiles(hwnd)) return;
    event->acceptProposedAction();
    // The drop ends first, so the program that dragged is not kept waiting
    // while the files are opened.
    QTimer::singleShot(0, this, [this, paths] { SendDroppedFiles(hwnd, paths); });
}

// The keys a dialog takes before its controls: F1, Alt+F4, Alt+Space,
// Escape and Enter.
bool DialogWidget::HandleDialogKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
        CWinApp* app = AfxGetApp();
        HWND target = app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? app->m_pMainWnd->m_hWnd : hwnd;
        ::SendMessage(target, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return true;
    }
    if (key == Qt::Key_F4 && mods == Qt::AltModifier) {
        ::SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    if (key == Qt::Key_Space && mods == Qt::AltModifier) {
        ShowSystemMenu(hwnd, mapToGlobal(QPoint(0, 0)));
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, IDCANCEL)));
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // A focused push button is the one pressed; otherwise the default one.
        int id = IDOK;
        HWND button = nullptr;
        if (auto* focused = dynamic_cast<PushButton*>(QApplication::focusWidget()); focused && isAncestorOf(focused)) {
            id = focused->identity.id;
            button = focused->identity.hwnd;
        } else {
            for (HWND child : WindowRegistry::Instance().Children(hwnd)) {
                std::shared_ptr<WindowRecord> record = OwnedRecord(child);
                auto* candidate = record ? dynamic_cast<PushButton*>(record->widget.data()) : nullptr;
                if (candidate && candidate->IsDefault()) {
                    id = candidate->identity.id;
                    button = child;
                    break;
                }
            }
        }
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return true;
    }
    return false;
}

// --- Building from a template ---------------------------------------------------

HWND CreateDialogWindow(const DialogTemplate& t, HWND owner, CWnd* wnd) {
    std::shared_ptr<WindowRecord> ownerRecord = OwnedRecord(owner);
    QWidget* ownerWidget = ownerRecord && ownerRecord->widget ? ownerRecord->widget->window() : nullptr;

    // A fixed frame: a caption and a close box, no minimise, maximise or
    // sizing. An owned dialog stays over its owner and has no taskbar entry.
    Qt::WindowFlags flags = (ownerWidget ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // No widget parent: disabling the owner must not disable its dialog. The
    // owner is the window's transient parent instead.
    auto* widget = new DialogWidget(nullptr, flags);
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    widget->setFont(DialogFont(t));
    widget->setWindowTitle(QString::fromUtf8(t.caption ? t.caption : ""));

    const DialogUnits units = DialogBaseUnits(widget->font());
    widget->setFixedSize(units.X(t.cx), units.Y(t.cy));
    widget->move(units.X(t.x), units.Y(t.y));

    if (ownerWidget && ownerWidget->windowHandle()) {
        widget->winId();
        widget->windowHandle()->setTransientParent(ownerWidget->windowHandle());
    }

    HWND hwnd = RegisterWidget(widget, WindowKind::Dialog, owner, 0, t.style, t.exStyle, nullptr);
    widget->hwnd = hwnd;
    if (std::shared_ptr<WindowRecord> record = OwnedRecord(hwnd)) record->templateId = t.id;

    // The controls, in template order: that is also the order of Tab.
    std::vector<QWidget*> tabStops;
    std::vector<std::pair<StaticText*, std::size_t>> mnemonicLabels;  // label, index of the next tab stop
    for (std::size_t i = 0; i < t.itemCount; ++i) {
        const DialogItemTemplate& item = t.items[i];
        WindowKind kind = WindowKind::Static;
        ControlWindow* control = nullptr;
        ControlIdentity* identity = nullptr;
        QWidget* w = CreateControl(item, widget, kind, control, identity);
        if (!w) {
            WindowRegistry::Instance().Remove(hwnd);
            for (HWND child : WindowRegistry::Instance().Children(hwnd)) WindowRegistry::Instance().Remove(child);
            delete widget;
            return nullptr;
        }
        w->setGeometry(units.X(item.x), units.Y(item.y), units.X(item.cx), units.Y(item.cy));
        if (kind == WindowKind::Static && (item.style & SS_TYPEMASK) == SS_ICON)
            w->resize(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
        if (!(item.style & WS_VISIBLE)) w->hide();
        if (item.style & WS_DISABLED) w->setEnabled(false);
        const bool takesFocus = kind != WindowKind::Static && kind != WindowKind::Progress;
        if (takesFocus) w->setFocusPolicy(item.style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus);
        w->installEventFilter(widget);

        HWND child = RegisterWidget(w, kind, hwnd, item.id, item.style, item.exStyle, control);
        identity->hwnd = child;
        identity->parent = hwnd;
        identity->id = item.id;

        if (auto* label = dynamic_cast<StaticText*>(w); label && label->HasMnemonic())
            mnemonicLabels.emplace_back(label, tabStops.size());
        if (takesFocus && (item.style & WS_TABSTOP)) tabStops.push_back(w);
    }
    for (std::size_t i = 1; i < tabStops.size(); ++i) QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    // A label's mnemonic moves the focus to the next tab-stop control.
    for (auto& [label, next] : mnemonicLabels)
        if (next < tabStops.size()) label->setBuddy(tabStops[next]);

    CWnd* attached = wnd;
    if (attached) {
        attached->m_hWnd = hwnd;
        WindowRegistry::Instance().SetPermanent(hwnd, attached);
    }
    return hwnd;
}

}  // namespace mirelo
