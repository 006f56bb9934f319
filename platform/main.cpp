// The program's entry point: the layer starts the application object.

#include "platform/gl/SoftwareRendererThreads.h"
#include "platform/window/App.h"

int main(int argc, char** argv) {
    // Before the toolkit or any OpenGL driver starts a thread of its own.
    mirelo::FitSoftwareRendererToThreadLimit();
    return AfxWinMain(argc, argv);
}
