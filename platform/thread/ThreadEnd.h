#pragma once

// What must happen on a CWinThread's own thread as it ends, after
// ExitInstance and before its handle is signalled: other parts of the layer
// (GL releases the thread's current context) register here, so the thread
// layer needs to know nothing of them. For the layer, not for the program.

#include "platform/base/HookList.h"

namespace mirelo {

using ThreadEndHooks = HookList<>;
ThreadEndHooks& ThreadEnding();  // announced on the ending thread itself

}  // namespace mirelo
