// The window's tour as a script drives it: for ./run screenshots, which
// takes a picture at each step, and for the soak, which only keeps going.
#pragma once

class QWidget;

// Lets the window's events run for `ms` milliseconds.
void tour_settle(int ms);

// Opens every dialog of the window as a musician meets it, on the loaded
// take, and closes it again; `shot` is called with each one open (after it
// has had time to draw). Leaves the range set to the whole movement.
void dialog_tour(void (*shot)(QWidget* dialog, const char* name));
