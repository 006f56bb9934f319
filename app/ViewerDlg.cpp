#include "app/ViewerDlg.h"

#include <new>

#include "app/AboutDlg.h"
#include "app/IconPlacement.h"
#include "app/ImportedLightField.h"
#include "app/SystemCommand.h"
#include "import/ImportLightField.h"
#include "lightfield/LightField.h"
#include "render/view/RedrawThread.h"
#include "render/view/ViewPixelFormat.h"

namespace {

// Loads the light field; a file too large for memory gives an empty light
// field too, as any other file that cannot be read does. A folder of views
// or an image is imported instead.
CLightField* LoadLightField(const CString& path) {
    try {
        const std::string name(path.GetString());
        if (!name.empty() && IsImportablePath(name)) return NewImportedLightField(name);
        return new CLightField(name);
    } catch (const std::bad_alloc&) {
        return new CLightField(std::string());
    }
}

}  // namespace

CViewerDlg::CViewerDlg(CWnd* pParent)
    : CDialog(IDD_VIEWER_DIALOG, pParent),
      m_hDC(nullptr),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)),
      m_pLightField(nullptr),
      m_pRedrawThread(nullptr) {}

CViewerDlg::~CViewerDlg() { delete m_pLightField; }

void CViewerDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CViewerDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CViewerDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The About item goes at the end of the system menu.
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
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

    // The light field, whatever the path holds.
    m_pLightField = LoadLightField(m_strLightFieldPath);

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
    if (!m_pRedrawThread->CreateThread(0, 0, nullptr)) {
        delete m_pRedrawThread;
        m_pRedrawThread = nullptr;
    }
}

void CViewerDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if (IsAboutBoxCommand(nID)) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CViewerDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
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
    if (m_pRedrawThread != nullptr) {
        // Stop, and keep answering the thread's control reads until it ends.
        m_pRedrawThread->m_bStop = true;
        AnsweringWait(m_pRedrawThread->m_hThread);
        delete m_pRedrawThread;
        m_pRedrawThread = nullptr;
    }
    return CDialog::DestroyWindow();
}
