// The string table: the items of the viewer's system menu.

#include "res/Resources.h"
#include "res/resource.h"

const StringResource kStringTable[] = {
    {IDS_ABOUTBOX, "&About Mirelo..."},      {IDS_CONVERGED_VIEW, "Converged &Image"},
    {IDS_OPEN, "&Open\xE2\x80\xA6\tCtrl+O"}, {IDS_SAVE_VIEW, "&Save View As\xE2\x80\xA6\tCtrl+S"},
    {IDS_COPY_VIEW, "Copy &View\tCtrl+C"},
};
const std::size_t kStringTableSize = sizeof kStringTable / sizeof kStringTable[0];
