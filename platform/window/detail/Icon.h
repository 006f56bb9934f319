#pragma once

// Icons of the program's resources, and the icons each window shows. An
// icon handle is shared and lives as long as the process.

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/base/Types.h"

namespace mirelo {

HICON LoadIconResource(UINT id);         // nullptr when the resource is missing or unreadable
QImage IconImage(HICON icon, int size);  // the image of that size, or the nearest one scaled
QPixmap IconPixmap(HICON icon, int size);
QIcon IconSet(HICON big, HICON small);  // a window icon from the big and the small icon

// A window's big and small icon (WM_SETICON, WM_GETICON).
enum class IconSize { Big, Small };
HICON SetWindowIcon(HWND hwnd, IconSize size, HICON icon);  // the previous one
HICON WindowIcon(HWND hwnd, IconSize size);

}  // namespace mirelo
