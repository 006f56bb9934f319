#pragma once

#include "res/resource.h"

// System-menu commands carry flags in their low four bits, so only the
// identifier masked with 0xFFF0 names the command.
inline unsigned int SystemCommandOf(unsigned int nID) { return nID & 0xFFF0; }
inline bool IsAboutBoxCommand(unsigned int nID) { return SystemCommandOf(nID) == IDM_ABOUTBOX; }
