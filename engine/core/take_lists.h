// Lists of take names kept in a player's piece folder: the timing model's
// training list (".bex") and the note-length examples (".ex"). One plain
// name a line (a name may hold a space), oldest first.
//
// Between performances only: reads and writes files.
#pragma once

#include <string>
#include <vector>

// The take names of the list at `path`, in order. False ("couldn't open %s")
// when there is no list; a list that is there but cannot be read, or a name
// that is not a plain take name (it would lead out of the folder), stops
// the program, naming the list.
bool read_take_list(const std::string& path, std::vector<std::string>* names);

// Appends the names not listed yet, as lines, rewriting the list whole or
// not at all. False when it cannot be written, or is there but cannot be
// read.
bool add_to_take_list(const std::string& path, const std::vector<std::string>& names);

// Takes `name` out of the list at `path`, rewriting it whole or not at
// all; *was_listed says whether it was there. False when the list cannot be
// rewritten or is there but cannot be read (a list that does not exist
// holds nothing to remove).
bool remove_from_take_list(const std::string& path, const std::string& name, bool* was_listed);

// "" when the list at `path` is missing or can be read and holds only plain
// take names; otherwise what is wrong with it, naming it. For a writer that
// must change several lists or none.
std::string take_list_problem(const std::string& path);
