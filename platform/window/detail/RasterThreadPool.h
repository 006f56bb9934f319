#pragma once

namespace mirelo {

// Starts the threads of Qt's global thread pool, on which the raster paint
// engine runs the segments of large fills, strokes and image conversions, and
// holds the pool to the threads that started. Called once, after the
// application object has started the toolkit's own threads and before any
// window paints.
//
// The paint engine waits for its segments to be done, and the pool hands a
// segment to a new thread without noticing when the system refuses to start
// one (at the limit on the user's processes, or with no address space left
// for a stack): the segment then waits for a thread that never comes, and
// the paint, the user-interface thread and every thread that sends it a
// message wait for ever. Started here, each pool thread is one the system
// has given; its threads never expire, so the pool never asks for another.
//
// False when not one thread could be had: the first large paint would then
// wait for ever, so the program cannot show windows.
bool StartRasterThreadPool();

}  // namespace mirelo
