#pragma once

// The dialog window: the top-level widget behind a CDialog, built from a
// template, with the dialog keys, the close request and the system menu.

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "platform/base/DialogTemplate.h"
#include "platform/window/Wnd.h"

namespace mirelo {

class DialogWidget : public QWidget {
public:
    DialogWidget(QWidget* owner, Qt::WindowFlags flags);
    HWND hwnd = nullptr;

    // The first control that takes the focus with Tab, in template order.
    QWidget* FirstTabStop() const;

    // Centres the window on the work area, or over the owner; once the window
    // manager has framed it, centres it again with its frame.
    void CentreOver(QWidget* owner);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool HandleDialogKey(QKeyEvent* event);
    void Centre();
    bool m_centrePending = false;
    QPointer<QWidget> m_centreOver;
};

// Pixels of one dialog-unit rectangle, from the dialog font's base units.
struct DialogUnits {
    int baseX;  // rounded average width of A-Z and a-z
    int baseY;  // the font's height
    int X(int dlu) const;
    int Y(int dlu) const;
};

QFont DialogFont(const DialogTemplate& dialogTemplate);
DialogUnits DialogBaseUnits(const QFont& font);

// Creates the window and its controls (hidden), attached to wnd. nullptr
// when a control's class is unknown.
HWND CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner, CWnd* wnd);

}  // namespace mirelo
