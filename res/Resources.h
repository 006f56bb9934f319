#pragma once

// The program's resources: the dialog templates, the string table, the
// icon and the version record, gathered in one table for the window layer:
//     AfxRegisterResources(MireloResources());

#include "platform/base/DialogTemplate.h"

const ResourceTable& MireloResources();

// The parts, for code that looks at one of them directly.
extern const DialogTemplate kViewerDialogTemplate;   // IDD_VIEWER_DIALOG
extern const DialogTemplate kAboutDialogTemplate;    // IDD_ABOUTBOX
extern const DialogTemplate kLoadingDialogTemplate;  // IDD_LOADING
extern const DialogTemplate kLayoutDialogTemplate;   // IDD_LAYOUT
extern const StringResource kStringTable[];
extern const std::size_t kStringTableSize;
extern const IconResource kIconTable[];
extern const std::size_t kIconTableSize;
extern const VersionInfo kVersionInfo;
