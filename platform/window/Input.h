#pragma once

// Mouse, keyboard and dropped files: the capture, key states, accelerator
// tables, files dropped from the desktop, and points between a window's
// client area and the screen. The user-interface thread only.
//
// Mouse messages
//   A dialog hears the mouse on its background and on its static controls,
//   which take no mouse input of their own (the view area included): the
//   left button's WM_LBUTTONDOWN and WM_LBUTTONUP, WM_MOUSEMOVE while a
//   button is held (the layer tracks no hovering), and WM_MOUSEWHEEL. The
//   point is in the dialog's client area, in device pixels (for the wheel, on
//   the screen, as WM_MOUSEWHEEL has it); wParam holds the MK_* states. While
//   a button is held the moves and the release come to the window the press
//   went to, wherever the pointer goes.
// Keys
//   A dialog's PreTranslateMessage sees each key press first, as WM_KEYDOWN
//   (WM_SYSKEYDOWN with Alt) with a virtual key (VK_*, or 'A'-'Z', '0'-'9');
//   TranslateAccelerator turns the presses of a table into WM_COMMAND.
// Dropped files
//   After DragAcceptFiles, files and folders dropped from the desktop onto
//   the window arrive as WM_DROPFILES, once the drop itself has finished,
//   with an HDROP in wParam that DragQueryFile reads. The handle stays valid
//   until DragFinish or the end of the handler, whichever comes first.

#include "platform/base/Types.h"

// The capture: the window that hears the mouse while a button is held.
HWND SetCapture(HWND hWnd);  // the previous capture, or nullptr
BOOL ReleaseCapture();       // WM_CAPTURECHANGED to the window that had it
HWND GetCapture();

// Whether a key was down when the message being handled was sent: the high
// bit (a negative value) when down. Knows VK_SHIFT, VK_CONTROL and VK_MENU.
short GetKeyState(int nVirtKey);

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);  // device pixels
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);

// Accelerator tables made at run time.
HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Sends WM_COMMAND (high word 1) to hWnd when the message is a key press of
// the table, with exactly its modifiers; non-zero then.
int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, const MSG* lpMsg);

// Dropped files.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// With iFile 0xFFFFFFFF: how many files the drop holds. Otherwise copies
// file iFile's path (UTF-8, NUL-terminated, cut to cch - 1 bytes) into
// lpszFile and returns its full length without the NUL; with no buffer,
// only the length. 0 for an unknown handle or index.
UINT DragQueryFile(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch);
void DragFinish(HDROP hDrop);
