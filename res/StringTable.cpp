// The string table: the About item of the viewer's system menu.

#include "res/Resources.h"
#include "res/resource.h"

const StringResource kStringTable[] = {
    {IDS_ABOUTBOX, "&About Mirelo..."},
};
const std::size_t kStringTableSize = sizeof kStringTable / sizeof kStringTable[0];
