#pragma once

// The window layer: the Win32/MFC-shaped operations the program is written
// against, built on Qt 6 Widgets, QWindow and QOpenGLContext with the
// system's OpenGL. Nothing that includes this header sees a Qt type.
//
// What it guarantees
// - One user-interface thread owns every window. Handles are opaque keys:
//   a call on a handle whose window has gone fails quietly (SendMessage
//   returns 0), it never crashes or hangs.
// - SendMessage from the window's own thread is a direct call. From another
//   thread it queues the message to the window's thread and blocks until that
//   thread answers; the answer comes from the thread's event loop (any modal
//   loop included) and from inside AnsweringWait.
// - Message maps are tables per class, chained to the base class; what no
//   table treats gets the window class's default handling (Default()).
// - Dialogs come from templates in the program's resources: dialog units
//   become pixels from the dialog font's metrics (horizontal base = rounded
//   average width of A-Z and a-z, vertical base = the font's height;
//   x = dlu * base_x / 4, y = dlu * base_y / 8, rounded); "MS Sans Serif"
//   is the system's sans-serif font at the same size.
// - A rendering context is made, used and deleted on one thread; GL calls
//   with no current context do nothing. Sizes that other threads read
//   (GetClientRect) are copies taken on the user-interface thread, in
//   device pixels.
// - Qt's own warnings stay silent unless MIRELO_QT_MESSAGES=1 is set. With
//   no display to open windows on, start-up says so and returns 1.
// - Windows are fixed in size, with a caption and a close box; the window
//   manager may still draw buttons of its own (openbox draws minimise and
//   an inert maximise).
//
// Resources
//   The program hands its resource table to the layer before anything loads
//   a resource, with AfxRegisterResources(table) (DialogTemplate.h); the
//   program's own table is MireloResources() from res/Resources.h, e.g.
//       CViewerApp::CViewerApp() { AfxRegisterResources(MireloResources()); }
//   The layer owns main (library mirelo_platform_main): it creates the window
//   system, calls the global CWinApp's InitInstance and, on FALSE, returns
//   ExitInstance's result as the exit status.
//
// Sections, by the part of the layer that holds them (each part builds only
// on the parts above it in this list; GL hears of a window's end and a
// thread's end through hooks, so nothing calls up into it)
//   base/    no toolkit
//     Types.h          BOOL, UINT, DWORD, WPARAM, LPARAM, LRESULT, handles, RECT, CRect, CString
//     Messages.h       WM_*, SC_*, WS_*, DS_*, SS_*, BS_*, TBS_*, TBM_*, BM_*, MF_*, SM_*, IDOK ...
//     DialogTemplate.h template, string, icon and version records; AfxRegisterResources
//     MessageMap.h     CObject, CRuntimeClass, CCmdTarget, DECLARE/BEGIN/END_MESSAGE_MAP, ON_*
//   thread/
//     Thread.h         CWinThread (with its priority and name), AnsweringWait, WaitForSingleObject
//   window/
//     Wnd.h            CWnd, CMenu, ::GetDlgItem, ::SendMessage, ::GetClientRect, ::GetDC, ::DrawIcon ...
//     Dialog.h         CDialog (DoModal and its steps), CDataExchange
//     App.h            CWinApp, CCommandLineInfo, the command-line rule, AfxGetApp, AfxMessageBox
//     Input.h          the mouse messages, SetCapture, GetKeyState, accelerators, dropped files
//     FileDialog.h     CFileDialog
//     ImageTransfer.h  EncodePng (with text chunks), SetClipboardImage
//   gl/
//     Graphics.h       PIXELFORMATDESCRIPTOR, ChoosePixelFormat, SetPixelFormat, wgl*, SwapBuffers,
//                      FillWithoutGL
//     GL.h             the system's OpenGL header (glPixelStorei, glDrawPixels)
// Headers in a part's detail/ folder are that part's own; the other headers
// of a part that this list does not name (HandleTable.h, HookList.h,
// ThreadQueue.h, ThreadEnd.h, WindowHooks.h) are for the layer's other
// parts, not for the program.

#include "platform/base/DialogTemplate.h"
#include "platform/base/MessageMap.h"
#include "platform/base/Messages.h"
#include "platform/base/Types.h"
#include "platform/gl/Graphics.h"
#include "platform/thread/Thread.h"
#include "platform/window/App.h"
#include "platform/window/Dialog.h"
#include "platform/window/FileDialog.h"
#include "platform/window/ImageTransfer.h"
#include "platform/window/Input.h"
#include "platform/window/Wnd.h"
