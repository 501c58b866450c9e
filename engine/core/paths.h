// Where Tembrook keeps its files.
//
// The data root holds everything per installation and per user: the log,
// settings, players, pieces ("scores/") and takes ("audio/"). It is
// $TEMBROOK_DATA when set, else $XDG_DATA_HOME/Tembrook/, else
// ~/.local/share/Tembrook/.
//
// The installation data ("data/", with "train/" inside it) is read-only and
// found from the executable, never from the working folder:
// $TEMBROOK_INSTALL when set, else <exe>/../share/tembrook/, else the
// source tree's data folder for a build-tree executable.
#pragma once

#include <cstdio>
#include <string>

// Both end with "/".
const std::string& data_root();
const std::string& install_data_dir();
std::string install_train_dir();

// Forgets the resolved folders so that the next call reads the environment
// again (tests point TEMBROOK_DATA at a temporary folder).
void paths_reset();

// Creates a folder and its parents; true when it exists afterwards.
bool make_folders(const std::string& path);

// Whether anything is at the path, a regular file or a folder (links
// followed).
bool path_exists(const std::string& path);
bool is_file(const std::string& path);
bool is_folder(const std::string& path);

// True when `path` (or, while it does not exist yet, the part of it that
// does) lies inside the data root once every link is resolved: an entry of
// the data root that is a link out of it must not receive what Tembrook
// writes there. Check before creating folders along the path.
bool stays_inside_data_root(const std::string& path);

// Opens `path` for appending, creating it when missing, never through a
// link (a link planted in the data root must not carry what Tembrook
// writes elsewhere). nullptr with errno set when it cannot.
FILE* open_to_append(const std::string& path);
