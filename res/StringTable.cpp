// The string table: the items of the viewer's system menu.

#include "res/Resources.h"
#include "res/resource.h"

const StringResource kStringTable[] = {
    {IDS_ABOUTBOX, "&About Mirelo..."},
    {IDS_CONVERGED_VIEW, "Converged &Image"},
};
const std::size_t kStringTableSize = sizeof kStringTable / sizeof kStringTable[0];
