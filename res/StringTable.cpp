// The string table: the items of the viewer's system menu.

#include "res/Resources.h"
#include "res/resource.h"

const StringResource kStringTable[] = {
    {IDS_ABOUTBOX, "&About Mirelo..."},                    // the last item, after a separator
    {IDS_CONVERGED_VIEW, "Converged &Image"},              // checked while the view shows it
    {IDS_OPEN, "&Open\xE2\x80\xA6\tCtrl+O"},               // "Open", an ellipsis, the key
    {IDS_SAVE_VIEW, "&Save View As\xE2\x80\xA6\tCtrl+S"},  // likewise
    {IDS_COPY_VIEW, "Copy &View\tCtrl+C"},
};
const std::size_t kStringTableSize = sizeof kStringTable / sizeof kStringTable[0];
