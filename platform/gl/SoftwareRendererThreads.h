#pragma once

namespace mirelo {

// Mesa's software rasteriser (llvmpipe) starts one thread per core for each
// context, and a context whose threads could not all start waits for ever
// in its first swap. Under a limit on the user's processes or on the address
// space, where the threads the program and the rasteriser want cannot all
// start, this tells the rasteriser to draw on the calling thread instead
// (LP_NUM_THREADS=0). A setting the user made is kept. Call it first in main,
// before any thread or OpenGL driver starts.
void FitSoftwareRendererToThreadLimit();

}  // namespace mirelo
