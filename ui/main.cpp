// tembrook: the window.
#include "ui/startup.h"

int main(int argc, char** argv) { return tembrook_main(argc, argv); }
