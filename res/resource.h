#pragma once

// Resource identifiers: dialog templates, strings, the icon, system-menu
// commands and the viewer's controls. Plain constants, no toolkit.

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_VIEWER_DIALOG 102
#define IDR_MAINFRAME 128

#define IDM_ABOUTBOX 0x0010  // system-menu command: low four bits zero, below 0xF000

#define IDC_DOF_SLIDER 1000
#define IDC_FOCUS_SLIDER 1001
#define IDC_TRANSLATE_X_SLIDER 1002
#define IDC_VIEW_AREA 1003
#define IDC_INTERPOLATE_CHECK 1004
#define IDC_DOF_CHECK 1005
#define IDC_TRANSLATE_Y_SLIDER 1006

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
