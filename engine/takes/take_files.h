// Naming and saving takes.
#pragma once

#include <string>
#include <vector>

// Makes the first take number (000 to 999) of which no file exists in the
// take folder the current take name: a take cut off before its ".raw" was
// written still holds its name, as does any file a name might lead to. With
// all 1000 in use it logs so, leaves the current name as it was and returns
// false: no take is ever overwritten.
bool new_take_name();

// The files of take `name` in the current take folder: every entry named
// `name` + "." + anything (its audio, parses, marks and temporaries).
std::vector<std::string> files_of_take(const std::string& name);

// Saves a take that was stopped early under a new name: its ".raw", its
// ".ork" for a live performance, and a ".times" holding only the range. 1
// or 0.
int save_aborted_take(bool live);

// The current take's "accomp_on_speakers" value: 0 when it has no ".ork"
// or its ".times" cannot be read, 1 when the value is not recorded.
int accomp_on_speakers_of_take();

// While it lives, the current take is heard with the accompaniment as it was
// recorded (on the speakers or not); the player's setting comes back
// afterwards, however the work ends.
class HeardAsRecorded {
 public:
  HeardAsRecorded();
  ~HeardAsRecorded();
  HeardAsRecorded(const HeardAsRecorded&) = delete;
  HeardAsRecorded& operator=(const HeardAsRecorded&) = delete;

 private:
  int saved_;
};
