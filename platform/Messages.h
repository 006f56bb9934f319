#pragma once

// Message, command and control constants of the window layer. Plain values
// with no toolkit behind them, so that code which only reads controls
// through a query (the view settings) can name them too.

#define WM_USER 0x0400

// Check boxes.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0
#define BST_CHECKED 1

// Trackbars.
#define TBM_GETPOS (WM_USER)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
