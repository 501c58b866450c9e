// "Set Increment": which notes the main window's stepping visits, num/den
// of a whole note (num 0: every note). Den is a power of two from 1 to 64;
// num runs from 1 to den.
#pragma once

#include <string>
#include <vector>

constexpr int MAX_INCREMENT_DEN = 64;

struct INCREMENT {
  int num = 0;
  int den = 1;
  bool touched = false;  // an up-down has been used
};

// The first touch of either up-down (in a run of the program) starts from
// a quarter note (1/4); after that num steps by one within 1..den, den doubles or halves within
// 1..64 and every change of den starts num again at 1.
void step_increment_num(INCREMENT* inc, int direction);
void step_increment_den(INCREMENT* inc, int direction);
// "Show All": every note again.
void show_all_notes(INCREMENT* inc);

// The increments offered in the dialog's list, a musician's usual ones:
// whole, dotted half, half, dotted quarter, quarter, dotted eighth, eighth,
// sixteenth.
std::vector<INCREMENT> usual_increments();
// "1/4 (quarter note)" and the like; "all notes" for num 0.
std::string increment_name(const INCREMENT& inc);
