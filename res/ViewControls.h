#pragma once

// The viewer's control identifiers, the two messages that read a control's
// state, and a check box's answers. Plain constants at the bottom of the
// include graph: the view settings read the controls by these numbers
// without knowing any window layer, and the window layer answers the same
// two messages.

#define IDC_DOF_SLIDER 1000
#define IDC_FOCUS_SLIDER 1001
#define IDC_TRANSLATE_X_SLIDER 1002
#define IDC_VIEW_AREA 1003
#define IDC_INTERPOLATE_CHECK 1004
#define IDC_DOF_CHECK 1005
#define IDC_TRANSLATE_Y_SLIDER 1006

#define BM_GETCHECK 0x00F0  // a check box's state: BST_UNCHECKED or BST_CHECKED
#define TBM_GETPOS 0x0400   // a trackbar's position (WM_USER)

#define BST_UNCHECKED 0
#define BST_CHECKED 1
