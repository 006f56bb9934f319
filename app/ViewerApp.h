#pragma once

#include "platform/Platform.h"

// The application: runs the viewer dialog modally as its main window and
// ends when the dialog closes. It has no message loop of its own.
class CViewerApp : public CWinApp {
public:
    CViewerApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
