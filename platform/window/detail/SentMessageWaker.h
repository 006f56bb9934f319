#pragma once

#include <memory>

#include "platform/thread/ThreadQueue.h"

namespace mirelo {

// Makes the calling thread's event loop answer messages that other threads
// send to its windows, as soon as they are queued. Once per thread; nothing
// before the application object exists.
void InstallSentMessageWaker(const std::shared_ptr<ThreadQueue>& queue);

}  // namespace mirelo
