// Names that become parts of paths (players, piece tags, take names) come
// from users and from files. Only a plain name may: no separator, not "."
// or "..", nothing that would lead a path outside its folder.
#pragma once

#include <string>

bool is_safe_name(const std::string& name);
