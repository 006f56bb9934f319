#pragma once

#include <memory>
#include <string>

#include "app/LightFieldSource.h"
#include "platform/Platform.h"

class CLightField;

// What opening a light field gave.
struct LightFieldOpened {
    std::unique_ptr<CLightField> lightField;  // null when it failed or was cancelled
    bool cancelled = false;                   // the user stopped it: nothing to report
    std::string error;                        // why it failed, in the tools' words
};

// Loads the light field of source on a load thread. A load that takes
// longer than about half a second shows the loading window over pParent (on
// the screen's centre with none) until it ends. A folder or an image whose
// layout cannot be told opens the layout window, which asks for it with the
// importer's best guess filled in, and is read again as it says. Nothing of
// a failed or cancelled load is left in memory.
LightFieldOpened OpenLightFieldAskingLayout(LightFieldSource source, CWnd* pParent);
