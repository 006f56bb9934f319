#pragma once

// Resource identifiers: dialog templates, strings, the icon, system-menu
// commands and (from ViewControls.h) the viewer's controls. Plain
// constants, no toolkit.

#include "res/ViewControls.h"

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_VIEWER_DIALOG 102
#define IDD_LOADING 103
#define IDR_MAINFRAME 128

// The texts of the system menu's own items.
#define IDS_CONVERGED_VIEW 110
#define IDS_OPEN 111
#define IDS_SAVE_VIEW 112
#define IDS_COPY_VIEW 113

// The loading window's controls.
#define IDC_LOADING_TEXT 1010
#define IDC_LOADING_PROGRESS 1011

// The layout window, which asks how the views of a folder or image lie.
#define IDD_LAYOUT 110
#define IDC_LAYOUT_TEXT 1020
#define IDC_LAYOUT_GRID 1021
#define IDC_LAYOUT_MOSAIC 1022
#define IDC_LAYOUT_LENSLET 1023
#define IDC_LAYOUT_COLUMNS 1024
#define IDC_LAYOUT_ROWS 1025
#define IDC_LAYOUT_PITCH 1026

// System-menu commands: low four bits zero, below 0xF000.
#define IDM_ABOUTBOX 0x0010
#define IDM_CONVERGED_VIEW 0x0020  // the converged image or the passes
#define IDM_OPEN 0x0030            // as ID_FILE_OPEN
#define IDM_SAVE_VIEW 0x0040       // as ID_FILE_SAVE_AS
#define IDM_COPY_VIEW 0x0050       // as ID_EDIT_COPY

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
