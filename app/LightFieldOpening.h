#pragma once

#include "platform/Platform.h"

class CLightField;

// Loads the light field at path (a file, a folder of views or an image) on a
// load thread. A load that takes longer than about half a second shows the
// loading window over pParent (on the screen's centre with none) until it
// ends. The light field, empty for a path that cannot be read; nullptr when
// the user cancelled, with nothing of the load left in memory.
CLightField* LoadLightFieldShowingProgress(const CString& path, CWnd* pParent);
