/*
 * is_safe_name refuses empty or dot-led names and any slash, NUL or line break; is_player_name
 * adds the length and comma rules.
 */
#include "engine/core/names.h"

bool is_safe_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name)
    if (c == '/' || c == '\0' || c == '\n' || c == '\r') return false;
  return true;
}

bool is_player_name(const std::string& name) {
  return is_safe_name(name) && name.size() <= static_cast<size_t>(PLAYER_NAME_MAX) &&
         name.find(',') == std::string::npos;
}
