// The program's resource table, as the window layer looks it up.

#include "res/Resources.h"

namespace {

const DialogTemplate* const kDialogs[] = {&kViewerDialogTemplate, &kAboutDialogTemplate, &kLoadingDialogTemplate,
                                          &kLayoutDialogTemplate};

}  // namespace

const ResourceTable& MireloResources() {
    static const ResourceTable table = {
        kDialogs,      sizeof kDialogs / sizeof kDialogs[0], kStringTable, kStringTableSize, kIconTable, kIconTableSize,
        &kVersionInfo,
    };
    return table;
}
