#pragma once

// Icons of the program's resources. Internal to the layer. An icon handle
// is shared and lives as long as the process.

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/Types.h"

namespace mirelo {

HICON LoadIconResource(UINT id);            // nullptr when the resource is missing or unreadable
QImage IconImage(HICON icon, int size);     // the image of that size, or the nearest one scaled
QPixmap IconPixmap(HICON icon, int size);
QIcon IconSet(HICON big, HICON small);      // a window icon from the big and the small icon

}  // namespace mirelo
