#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/DisparityRange.h"
#include "platform/Platform.h"
#include "res/resource.h"

class CDisparityMapThread;
class CLightField;
class CRedrawThread;
struct ShownView;

// The main window: a fixed-size dialog with the view area on the left and
// the controls on the right. It owns the light field and the render thread,
// which reads the controls by itself and draws the view area; the dialog
// reacts to no control. It opens another light field when one is dropped on
// it or chosen with Ctrl+O, and moves the sliders when the mouse drags the
// picture, clicks it (to focus where it clicks, by the disparity map that a
// thread of its own makes once the view shows its first frame) or turns its
// wheel over the view area. Ctrl+S saves the view as
// PNG and Ctrl+C copies it; its system menu offers these and switches the
// view between the progressive passes and the converged image.
class CViewerDlg : public CDialog {
public:
    explicit CViewerDlg(CWnd* pParent = nullptr);
    ~CViewerDlg() override;

    // Gives a window's device context the double-buffered OpenGL format the
    // view needs. Uses no state of the dialog.
    static void SetupPixelFormat(HDC hDC);

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Opens the light field at paths (one path, or several views of one
    // light field) in place of the one shown: it loads (with the loading
    // window if that takes long, and the layout window if its layout must
    // be given), then the render thread stops, the old light field goes and
    // a new render thread starts from pass one. One that cannot be opened
    // leaves the view as it was, and a message box says why.
    void OpenLightField(const std::vector<std::string>& paths);

    CString m_strLightFieldPath;     // the light field's path as given: start-up's, or the last opened
    HDC m_hDC;                       // the view area's device context, lent to the render thread
    HICON m_hIcon;                   // the application icon, shared: never destroyed
    HACCEL m_hAccel;                 // the dialog's keys (Ctrl+O, Ctrl+S, Ctrl+C)
    CLightField* m_pLightField;      // owned; read-only to the render thread; set by start-up, else empty
    CRedrawThread* m_pRedrawThread;  // owned; null when it is not running
    BOOL m_bConvergedView;           // the view shows the converged image, not the passes

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnFileOpen();
    void OnSaveViewAs();
    void OnCopyView();
    void OnDropFiles(HDROP hDropInfo);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnCaptureChanged(CWnd* pWnd);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    void ReportOpenFailure(const std::vector<std::string>& paths, const std::string& error);
    void SetupSlider(int nID, int nMin, int nMax, int nPos, int nTicFreq);
    void StartRedrawThread();
    void StopRedrawThread();
    void StartMapAfterFirstFrame();  // waits for the first frame on a timer
    void StartMapThread();
    void StopMapThread();
    BOOL RetireMapThread();                          // TRUE: the thread keeps the light field until it ends
    void ReapRetiredMaps(BOOL bWait);                // the retired threads that have ended, or all
    std::optional<DisparityRange> MapRange() const;  // what the map searches; none: no map
    void FocusAt(CPoint point);                      // Focal Distance to what the view shows at point
    void FocusOn(CPoint point);                      // the same, running out of memory by throwing
    void ToggleConvergedView();
    CString LightFieldFolder() const;     // where the file dialogs start; empty: the current folder
    BOOL CopyShownView(ShownView& view);  // says why when the view shows nothing to keep
    CRect ViewAreaRect() const;           // in the client area, device pixels
    CRect FrameRect() const;              // the frame's part of the view area, likewise
    int SliderPos(int nID) const;
    void SetSliderPos(int nID, int nPos);

    // A drag across the view: where it started, and the sliders then. Until
    // the pointer has moved the desktop's drag distance it is a click.
    BOOL m_bDragging;
    BOOL m_bDragMoved;
    CPoint m_ptDragStart;
    int m_nDragStartX;
    int m_nDragStartY;
    int m_nWheelRemainder;  // part of a wheel notch not yet stepped

    // Makes the disparity map that clicks focus by; owned, null until the
    // first frame and when it cannot start. It reads m_pLightField.
    CDisparityMapThread* m_pMapThread;
    // Map threads of light fields replaced since, each ending its band (and
    // freeing the light field it took along); gone once they have ended.
    std::vector<CDisparityMapThread*> m_retiredMaps;
};
