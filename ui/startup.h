// From process start to the set-up dialog: the single-instance check, the
// engine, the forms in their order, the main window and the start-up
// continuation.
#pragma once

int tembrook_main(int argc, char** argv);

// Run from the main window's first show: the menus, the audio levels, the
// opening clip, the audio device check, the set-up dialog.
void startup_continue();
