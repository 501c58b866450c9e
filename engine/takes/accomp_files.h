// Accompaniment times: a take's ".acc" (when each accompaniment note was
// played) and the piece's own parse (where each accompaniment note lies in
// the orchestra recording: ".times" and ".atm" beside the piece's files).
#pragma once

#include <string>
#include <vector>

// Writes the current take's ".acc": "%s\t%f" (name, played time in
// seconds) per accompaniment note of the range. 1, or 0 after
// "couldn't open %s".
int write_accomp_times();

// Reads a ".acc" of the current take into the played times of the notes
// it names (by name, in order). 1, or 0 after "couldn't find %s". The
// first and last notes it names go to `first_named` and `last_named` when
// given (-1 and -2 when it names none).
int read_accomp_times(int* first_named = nullptr, int* last_named = nullptr);

// Writes the piece's ".times" (range "unknown", firstnote 0, lastnote the
// last accompaniment note, "%s\t%f\t%d": name, onset in analysis frames of
// the orchestra recording, flag) and ".atm" ("%s\t%6.3f": name, seconds).
// 1, or 0 after "couldn't open %s".
int write_orchestra_parse();

// Reads the ".times" of the piece at `piece_path` (folder + tag) into the
// orchestra times and flags of the notes it names. 1, or 0 after "couldn't
// find %s".
int read_orchestra_parse(const std::string& piece_path);

// The same file's times without touching the score: secs[k] is
// accompaniment note k's time in the orchestra recording, -1 where the file
// names none. 1, or 0 when there is no such file.
int read_orchestra_times(const std::string& piece_path, std::vector<float>* secs);
