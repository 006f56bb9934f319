#include "app/ViewerDlg.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "app/AboutDlg.h"
#include "app/ClickFocus.h"
#include "app/DisparityMapThread.h"
#include "app/IconPlacement.h"
#include "app/LightFieldOpening.h"
#include "app/LocalDisparitySweep.h"
#include "app/SystemCommand.h"
#include "app/ViewSaving.h"
#include "app/ViewSteering.h"
#include "import/LayoutTable.h"
#include "lightfield/FocusModel.h"
#include "lightfield/LightField.h"
#include "render/core/FrameFit.h"
#include "render/view/RedrawThread.h"
#include "render/view/ViewPixelFormat.h"
#include "render/view/ViewPresentation.h"

namespace {

// What Ctrl+O offers: light field files first, then the images and the
// array files (HDF5, MATLAB v7.3, NumPy) a light field can be imported
// from, as the importer's table of layouts lists them; a folder of views
// is chosen in the dialog's list.
std::string OpenFilter() { return "Light fields (*.lf)|*.lf|" + ImportFileFilter() + "All files (*)|*||"; }

// What Save View As offers.
const char kSaveFilter[] = "PNG images (*.png)|*.png||";

const ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE_AS},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
};

// Appends a text item of the string table to the menu; none when the text is empty.
void AppendMenuText(CMenu& menu, UINT nID, UINT nIDString) {
    CString text;
    text.LoadString(nIDString);
    if (!text.IsEmpty()) menu.AppendMenu(MF_STRING, nID, text);
}

// Grabbing the scene: the content under the pointer follows it. Raising
// Translate X moves the scene's nearer surfaces left in the view, raising
// Translate Y moves them down (the background, far away, hardly moves), so a
// drag to the right lowers Translate X and a drag down raises Translate Y.
constexpr int kDragSignX = -1;
constexpr int kDragSignY = +1;

// A wheel notch away from the user moves the focus away, toward Focal
// Distance 10.
constexpr int kWheelSign = +1;

// How often the dialog looks for the first frame, to start the disparity
// map after it.
constexpr UINT_PTR kFirstFrameTimer = 1;
constexpr UINT kFirstFramePollMilliseconds = 50;

// How often the dialog looks for retired map threads that have ended.
constexpr UINT_PTR kRetiredMapTimer = 2;
constexpr UINT kRetiredMapPollMilliseconds = 50;

}  // namespace

CViewerDlg::CViewerDlg(CWnd* pParent)
    : CDialog(IDD_VIEWER_DIALOG, pParent),
      m_hDC(nullptr),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)),
      m_hAccel(nullptr),
      m_pLightField(nullptr),
      m_pRedrawThread(nullptr),
      m_bConvergedView(FALSE),
      m_bDragging(FALSE),
      m_bDragMoved(FALSE),
      m_nDragStartX(0),
      m_nDragStartY(0),
      m_nWheelRemainder(0),
      m_pMapThread(nullptr) {}

CViewerDlg::~CViewerDlg() {
    delete m_pLightField;
    if (m_hAccel != nullptr) DestroyAcceleratorTable(m_hAccel);
}

void CViewerDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CViewerDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_SAVE_AS, OnSaveViewAs)
    ON_COMMAND(ID_EDIT_COPY, OnCopyView)
    ON_WM_DROPFILES()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_MOUSEWHEEL()
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CViewerDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The system menu: the file commands and the view's own item, then the
    // About item at the end.
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        pSysMenu->AppendMenu(MF_SEPARATOR);
        AppendMenuText(*pSysMenu, IDM_OPEN, IDS_OPEN);
        AppendMenuText(*pSysMenu, IDM_SAVE_VIEW, IDS_SAVE_VIEW);
        AppendMenuText(*pSysMenu, IDM_COPY_VIEW, IDS_COPY_VIEW);
        pSysMenu->AppendMenu(MF_SEPARATOR);
        AppendMenuText(*pSysMenu, IDM_CONVERGED_VIEW, IDS_CONVERGED_VIEW);
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    // The window's big and small icon.
    SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
    SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);

    // The light field start-up loaded; with none, an empty one (grey).
    if (m_pLightField == nullptr) m_pLightField = new CLightField(std::string());

    // Files dropped on the dialog, and Ctrl+O.
    DragAcceptFiles();
    m_hAccel = CreateAcceleratorTable(kAccelerators, sizeof kAccelerators / sizeof kAccelerators[0]);

    // The view area's device context, with its OpenGL pixel format.
    m_hDC = ::GetDC(GetDlgItem(IDC_VIEW_AREA)->GetSafeHwnd());
    SetupPixelFormat(m_hDC);

    // The controls' initial settings, before the render thread reads them.
    GetDlgItem(IDC_DOF_CHECK)->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    GetDlgItem(IDC_INTERPOLATE_CHECK)->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    SetupSlider(IDC_DOF_SLIDER, 1, 10, 1, 0);
    SetupSlider(IDC_FOCUS_SLIDER, 0, 10, 5, 0);
    SetupSlider(IDC_TRANSLATE_X_SLIDER, 0, 100, 50, 10);
    SetupSlider(IDC_TRANSLATE_Y_SLIDER, 0, 100, 50, 10);

    StartRedrawThread();
    StartMapAfterFirstFrame();

    // TRUE: the dialog manager focuses the first control that takes it.
    return TRUE;
}

void CViewerDlg::SetupPixelFormat(HDC hDC) { SetupViewPixelFormat(hDC); }

void CViewerDlg::SetupSlider(int nID, int nMin, int nMax, int nPos, int nTicFreq) {
    CWnd* pSlider = GetDlgItem(nID);
    pSlider->SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    pSlider->SendMessage(TBM_SETRANGEMAX, FALSE, nMax);
    pSlider->SendMessage(TBM_SETPOS, TRUE, nPos);
    if (nTicFreq != 0) pSlider->SendMessage(TBM_SETTICFREQ, nTicFreq, 0);
}

void CViewerDlg::StartRedrawThread() {
    // Every member is set before the thread exists, so it sees them whole.
    m_pRedrawThread = new CRedrawThread;
    m_pRedrawThread->m_bAutoDelete = FALSE;
    m_pRedrawThread->m_hDC = m_hDC;
    m_pRedrawThread->m_pViewer = this;
    m_pRedrawThread->m_pLightField = m_pLightField;
    m_pRedrawThread->m_bConvergedView = m_bConvergedView != FALSE;
    if (!m_pRedrawThread->CreateThread(0, 0, nullptr)) {
        // No thread to spare (a limit on threads or on memory): the view
        // shows no light field, and the dialog works on.
        delete m_pRedrawThread;
        m_pRedrawThread = nullptr;
        PresentGreyView(m_hDC);
    }
}

void CViewerDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if (IsAboutBoxCommand(nID)) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if (SystemCommandOf(nID) == IDM_CONVERGED_VIEW) {
        ToggleConvergedView();
    } else if (SystemCommandOf(nID) == IDM_OPEN) {
        OnFileOpen();
    } else if (SystemCommandOf(nID) == IDM_SAVE_VIEW) {
        OnSaveViewAs();
    } else if (SystemCommandOf(nID) == IDM_COPY_VIEW) {
        OnCopyView();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CViewerDlg::ToggleConvergedView() {
    // The render thread sees the mode at its next round; a thread started
    // later is given it before it starts.
    m_bConvergedView = !m_bConvergedView;
    if (m_pRedrawThread != nullptr) m_pRedrawThread->m_bConvergedView = m_bConvergedView != FALSE;
    if (CMenu* pSysMenu = GetSystemMenu(FALSE))
        pSysMenu->CheckMenuItem(IDM_CONVERGED_VIEW, m_bConvergedView ? MF_CHECKED : MF_UNCHECKED);
}

void CViewerDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        // No render thread draws the view: it shows grey, drawn again with
        // the dialog.
        if (m_pRedrawThread == nullptr) PresentGreyView(m_hDC);
        return;
    }

    // Minimised: the icon, centred in the client area.
    PAINTSTRUCT ps;
    HDC hDC = BeginPaint(&ps);
    SendMessage(WM_ICONERASEBKGND, (WPARAM)hDC, 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const IconPlacement at = CentredIconPlacement(rect.Width(), rect.Height(), cxIcon, cyIcon);
    ::DrawIcon(hDC, at.x, at.y, m_hIcon);
    EndPaint(&ps);
}

HCURSOR CViewerDlg::OnQueryDragIcon() { return (HCURSOR)m_hIcon; }

int CViewerDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    return 0;
}

void CViewerDlg::OnDestroy() {
    CDialog::OnDestroy();
    // The render thread has ended by now: DestroyWindow waited for it.
    ::ReleaseDC(GetDlgItem(IDC_VIEW_AREA)->GetSafeHwnd(), m_hDC);
}

BOOL CViewerDlg::DestroyWindow() {
    // Both threads told to stop first, so that their ends overlap.
    if (m_pMapThread != nullptr) m_pMapThread->m_bStop = true;
    StopRedrawThread();
    StopMapThread();
    ReapRetiredMaps(TRUE);
    return CDialog::DestroyWindow();
}

void CViewerDlg::StopRedrawThread() {
    if (m_pRedrawThread == nullptr) return;
    // Stop, and keep answering the thread's control reads until it ends.
    m_pRedrawThread->m_bStop = true;
    AnsweringWait(m_pRedrawThread->m_hThread);
    delete m_pRedrawThread;
    m_pRedrawThread = nullptr;
}

// --- The disparity map -----------------------------------------------------------

std::optional<DisparityRange> CViewerDlg::MapRange() const {
    // A light field without samples, or whose focus means nothing, needs no map.
    if (m_pLightField->sampleCount <= 0) return std::nullopt;
    return FocusedDisparities(FocusTermsOf(*m_pLightField));
}

void CViewerDlg::StartMapAfterFirstFrame() {
    // The map waits for the first frame, so that it never slows it down.
    if (m_pRedrawThread != nullptr && MapRange()) SetTimer(kFirstFrameTimer, kFirstFramePollMilliseconds);
}

void CViewerDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kRetiredMapTimer) {
        ReapRetiredMaps(FALSE);
        if (m_retiredMaps.empty()) KillTimer(kRetiredMapTimer);
        return;
    }
    if (nIDEvent != kFirstFrameTimer) return;
    if (m_pRedrawThread == nullptr || m_pMapThread != nullptr) {
        KillTimer(kFirstFrameTimer);
        return;
    }
    try {
        if (m_pRedrawThread->GetShownView().pixels.empty()) return;  // no frame yet
    } catch (const std::bad_alloc&) {
        return;  // looked at again at the next tick
    }
    KillTimer(kFirstFrameTimer);
    StartMapThread();
}

void CViewerDlg::StartMapThread() {
    const std::optional<DisparityRange> range = MapRange();
    if (!range) return;
    m_pMapThread = new CDisparityMapThread;
    m_pMapThread->m_pLightField = m_pLightField;
    m_pMapThread->m_range = *range;
    if (!m_pMapThread->CreateThread(0, 0, nullptr)) {
        // No thread to spare: clicks focus by the sweep about the point.
        delete m_pMapThread;
        m_pMapThread = nullptr;
    }
}

void CViewerDlg::StopMapThread() {
    KillTimer(kFirstFrameTimer);
    if (m_pMapThread == nullptr) return;
    // It stops at its next band; it sends no messages, but a wait that
    // answers them costs nothing.
    m_pMapThread->m_bStop = true;
    AnsweringWait(m_pMapThread->m_hThread);
    delete m_pMapThread;
    m_pMapThread = nullptr;
}

BOOL CViewerDlg::RetireMapThread() {
    // A thread still at work takes the light field it reads along, to free
    // it once it has ended its band, so that opening another light field
    // waits for neither; one that has done its work no longer reads it. The
    // thread object goes once the thread has ended.
    KillTimer(kFirstFrameTimer);
    if (m_pMapThread == nullptr) return FALSE;
    m_pMapThread->m_bStop = true;
    const BOOL bTaken = m_pMapThread->Retire(m_pLightField);
    ReapRetiredMaps(FALSE);
    m_retiredMaps.push_back(m_pMapThread);
    m_pMapThread = nullptr;
    if (m_retiredMaps.size() == 1) SetTimer(kRetiredMapTimer, kRetiredMapPollMilliseconds);
    return bTaken;
}

void CViewerDlg::ReapRetiredMaps(BOOL bWait) {
    for (auto it = m_retiredMaps.begin(); it != m_retiredMaps.end();) {
        CDisparityMapThread* pThread = *it;
        if (bWait) AnsweringWait(pThread->m_hThread);
        if (WaitForSingleObject(pThread->m_hThread, 0) != WAIT_OBJECT_0) {
            ++it;
            continue;
        }
        delete pThread;
        it = m_retiredMaps.erase(it);
    }
}

BOOL CViewerDlg::PreTranslateMessage(MSG* pMsg) {
    if (m_hAccel != nullptr && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// --- Opening another light field ------------------------------------------------

void CViewerDlg::OpenLightField(const std::vector<std::string>& paths) {
    // The view goes on showing the light field it has while the next one
    // loads, and keeps it when that one cannot be opened or is cancelled.
    LightFieldSource source;
    source.paths = paths;
    LightFieldOpened opened = OpenLightFieldAskingLayout(source, this);
    if (opened.cancelled) return;
    if (!opened.lightField) {
        ReportOpenFailure(paths, opened.error);
        return;
    }
    // Both threads read the light field: the render thread ends before it
    // goes, and a map thread still at work takes it along.
    if (m_pMapThread != nullptr) m_pMapThread->m_bStop = true;
    StopRedrawThread();
    if (!RetireMapThread()) delete m_pLightField;
    m_pLightField = opened.lightField.release();
    // Where the light field came from: its file or folder, or for views
    // chosen together the folder that holds them.
    m_strLightFieldPath =
        CString(paths.size() == 1 ? paths[0] : std::filesystem::path(paths[0]).parent_path().string());
    StartRedrawThread();
    StartMapAfterFirstFrame();
}

void CViewerDlg::ReportOpenFailure(const std::vector<std::string>& paths, const std::string& error) {
    std::fprintf(stderr, "mirelo: %s\n", error.c_str());
    const std::string name = std::filesystem::path(paths[0]).filename().string();
    const std::string caption =
        paths.size() == 1 ? "Cannot open " + name : "Cannot open " + std::to_string(paths.size()) + " files";
    MessageBox(error.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
}

void CViewerDlg::OnFileOpen() {
    const std::string filter = OpenFilter();
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT, filter.c_str(),
                    this);
    const CString folder = LightFieldFolder();
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() == IDOK) OpenLightField(dlg.GetPathNames());
}

CString CViewerDlg::LightFieldFolder() const {
    // The folder that holds the light field (a file, or a folder of views).
    const std::string path = AbsoluteLightFieldPath(m_strLightFieldPath.GetString());
    if (path.empty()) return CString();
    return CString(std::filesystem::path(path).parent_path().string());
}

// --- Keeping the view ----------------------------------------------------------

BOOL CViewerDlg::CopyShownView(ShownView& view) {
    // What the render thread presented last: the frame as it is on screen.
    if (m_pRedrawThread != nullptr) {
        try {
            view = m_pRedrawThread->GetShownView();
        } catch (const std::bad_alloc&) {
            AfxMessageBox("There is not enough memory to copy the view.", MB_ICONEXCLAMATION);
            return FALSE;
        }
    }
    if (view.pixels.empty()) {
        AfxMessageBox("The view shows no picture.", MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CViewerDlg::OnSaveViewAs() {
    // The view as it is now: it may refine while the dialog is open.
    ShownView view;
    if (!CopyShownView(view)) return;
    const std::string stem = std::filesystem::path(m_strLightFieldPath.GetString()).stem().string();
    const CString name((stem.empty() ? std::string("view") : stem) + ".png");
    CFileDialog dlg(FALSE, "png", name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, this);
    dlg.m_ofn.lpstrTitle = "Save View As";
    const CString folder = LightFieldFolder();
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() != IDOK) return;
    std::string error;
    bool saved = false;
    try {
        saved = SaveViewAsPng(view, m_strLightFieldPath.GetString(), dlg.GetPathName().GetString(), error);
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to save the view.";
    }
    if (!saved) AfxMessageBox(error.c_str(), MB_ICONEXCLAMATION);
}

void CViewerDlg::OnCopyView() {
    ShownView view;
    if (!CopyShownView(view)) return;
    bool copied = false;
    try {
        copied = CopyViewToClipboard(view);
    } catch (const std::bad_alloc&) {
    }
    if (!copied) AfxMessageBox("The view could not be put on the clipboard.", MB_ICONEXCLAMATION);
}

void CViewerDlg::OnDropFiles(HDROP hDropInfo) {
    // One file or folder is a light field; several files, the views of one.
    std::vector<std::string> paths;
    const UINT count = DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(hDropInfo, i, nullptr, 0);
        if (length == 0) continue;
        std::string buffer(length + 1, '\0');
        DragQueryFile(hDropInfo, i, &buffer[0], length + 1);
        buffer.resize(length);
        paths.push_back(buffer);
    }
    DragFinish(hDropInfo);
    if (!paths.empty()) OpenLightField(paths);
}

// --- The mouse on the view ------------------------------------------------------

CRect CViewerDlg::ViewAreaRect() const {
    CRect rect;
    GetDlgItem(IDC_VIEW_AREA)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

CRect CViewerDlg::FrameRect() const {
    // Where the render thread draws the frame: the same fit of the light
    // field into the view.
    const CRect view = ViewAreaRect();
    const FittedFrame f = FitLightFieldFrame(view.Width(), view.Height(), *m_pLightField);
    return CRect(view.left + f.x, view.top + f.y, view.left + f.x + f.width, view.top + f.y + f.height);
}

int CViewerDlg::SliderPos(int nID) const { return static_cast<int>(GetDlgItem(nID)->SendMessage(TBM_GETPOS, 0, 0)); }

void CViewerDlg::SetSliderPos(int nID, int nPos) {
    // The render thread reads the new position with its next pass.
    GetDlgItem(nID)->SendMessage(TBM_SETPOS, TRUE, nPos);
}

void CViewerDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    // The picture is what the mouse takes hold of, not the grey around it.
    if (!FrameRect().PtInRect(point)) {
        CDialog::OnLButtonDown(nFlags, point);
        return;
    }
    m_bDragging = TRUE;
    m_bDragMoved = FALSE;
    m_ptDragStart = point;
    m_nDragStartX = SliderPos(IDC_TRANSLATE_X_SLIDER);
    m_nDragStartY = SliderPos(IDC_TRANSLATE_Y_SLIDER);
    SetCapture();
}

void CViewerDlg::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bDragging) {
        CDialog::OnMouseMove(nFlags, point);
        return;
    }
    // A press becomes a drag once the pointer has moved the drag distance;
    // from then on the sliders follow it from where it was pressed.
    if (!m_bDragMoved) {
        if (std::abs(point.x - m_ptDragStart.x) < GetSystemMetrics(SM_CXDRAG) &&
            std::abs(point.y - m_ptDragStart.y) < GetSystemMetrics(SM_CYDRAG))
            return;
        m_bDragMoved = TRUE;
    }
    const CRect frame = FrameRect();
    CWnd* pX = GetDlgItem(IDC_TRANSLATE_X_SLIDER);
    CWnd* pY = GetDlgItem(IDC_TRANSLATE_Y_SLIDER);
    const int x = DraggedSliderPos(m_nDragStartX, point.x - m_ptDragStart.x, frame.Width(),
                                   static_cast<int>(pX->SendMessage(TBM_GETRANGEMIN)),
                                   static_cast<int>(pX->SendMessage(TBM_GETRANGEMAX)), kDragSignX);
    const int y = DraggedSliderPos(m_nDragStartY, point.y - m_ptDragStart.y, frame.Height(),
                                   static_cast<int>(pY->SendMessage(TBM_GETRANGEMIN)),
                                   static_cast<int>(pY->SendMessage(TBM_GETRANGEMAX)), kDragSignY);
    if (x != SliderPos(IDC_TRANSLATE_X_SLIDER)) SetSliderPos(IDC_TRANSLATE_X_SLIDER, x);
    if (y != SliderPos(IDC_TRANSLATE_Y_SLIDER)) SetSliderPos(IDC_TRANSLATE_Y_SLIDER, y);
}

void CViewerDlg::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bDragging) {
        CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    OnMouseMove(nFlags, point);
    const BOOL bClick = !m_bDragMoved;
    ReleaseCapture();  // ends the drag, by WM_CAPTURECHANGED
    if (bClick) FocusAt(m_ptDragStart);
}

void CViewerDlg::FocusAt(CPoint point) {
    // Out of memory for the sweep's few rows, the click does nothing.
    try {
        FocusOn(point);
    } catch (const std::bad_alloc&) {
    }
}

void CViewerDlg::FocusOn(CPoint point) {
    // The light field pixel under the point, and the camera's place.
    const CRect view = ViewAreaRect();
    const FittedFrame frame = FitLightFieldFrame(view.Width(), view.Height(), *m_pLightField);
    const std::optional<LightFieldPoint> pixel =
        FramePixelToLightField(frame, point.x - view.left - frame.x, point.y - view.top - frame.y,
                               m_pLightField->sCount, m_pLightField->tCount);
    const FocusTerms terms = FocusTermsOf(*m_pLightField);
    const std::optional<DisparityRange> range = FocusedDisparities(terms);
    if (!pixel || !range) return;
    const ViewPoint viewPoint =
        ViewPointOfSliders(*m_pLightField, SliderPos(IDC_TRANSLATE_X_SLIDER), SliderPos(IDC_TRANSLATE_Y_SLIDER));
    const double rowRatio = RowRatio(*m_pLightField);

    // Its disparity: from the map once it is made, else (or where the map
    // is unsure all about the point) by a sweep about the point.
    std::optional<double> disparity;
    if (m_pMapThread != nullptr && WaitForSingleObject(m_pMapThread->m_hThread, 0) == WAIT_OBJECT_0 &&
        m_pMapThread->m_pMap)
        disparity = MapDisparityAt(*m_pMapThread->m_pMap, rowRatio, viewPoint, *pixel);
    if (!disparity) disparity = LocalSweepDisparity(*m_pLightField, rowRatio, viewPoint, *pixel, *range);
    const std::optional<int> position = disparity ? NearestFocusPosition(terms, *disparity) : std::nullopt;
    if (!position) return;

    // The render thread reads both controls with its next pass; focus
    // means nothing without depth of field.
    SetSliderPos(IDC_FOCUS_SLIDER, *position);
    CWnd* pCheck = GetDlgItem(IDC_DOF_CHECK);
    if (pCheck->SendMessage(BM_GETCHECK, 0, 0) != BST_CHECKED) pCheck->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
}

void CViewerDlg::OnCaptureChanged(CWnd* pWnd) {
    m_bDragging = FALSE;
    CDialog::OnCaptureChanged(pWnd);
}

BOOL CViewerDlg::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    CPoint client = pt;
    ScreenToClient(&client);
    if (!ViewAreaRect().PtInRect(client)) return CDialog::OnMouseWheel(nFlags, zDelta, pt);
    const int notches = WheelNotches(zDelta, WHEEL_DELTA, m_nWheelRemainder);
    if (notches != 0) {
        // The slider keeps the position within its range.
        SetSliderPos(IDC_FOCUS_SLIDER, SliderPos(IDC_FOCUS_SLIDER) + kWheelSign * notches);
    }
    return TRUE;
}
