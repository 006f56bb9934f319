// The program's entry point: the layer starts the application object.

#include "platform/window/App.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
