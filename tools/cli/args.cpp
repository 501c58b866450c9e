/*
 * Splits the words after a subcommand into positional words and named options, then answers
 * lookups and validity checks over them. The constructor makes one pass over the words. A word
 * longer than two characters that starts with "--" names an option. That option takes the next
 * word as its value unless its name is listed among the flags without a value. Options keep their
 * order and any duplicates, so option reads the last one given. problem reports the first thing
 * that keeps a command from using the words.
 */
#include "tools/cli/args.h"

#include <algorithm>

#include "engine/core/printable.h"

Args::Args(std::vector<std::string> words, std::vector<std::string> flags_without_value) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // The length test keeps a bare "--" positional; rfind at position 0 is a prefix test.
    if (w.size() > 2 && w.rfind("--", 0) == 0) {
      std::string name = w.substr(2);
      bool is_flag = std::find(flags_without_value.begin(), flags_without_value.end(), name) !=
                     flags_without_value.end();
      if (is_flag) {
        options_.emplace_back(name, "");
      } else if (i + 1 < words.size()) {
        // The value word is taken by advancing i, so "--to 5 x" gives to=5 and positional x, even
        // when the value itself starts with "--".
        options_.emplace_back(name, words[++i]);
      } else {
        // Only the last word can get here; the option is not stored, only its name.
        missing_value_ = name;
      }
    } else {
      positional_.push_back(w);
    }
  }
}

std::optional<std::string> Args::option(const std::string& name) const {
  // Searching from the back lets the last occurrence win: "--player a --player b" gives "b".
  for (auto it = options_.rbegin(); it != options_.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

// A flag is stored with value "", so this is also true for any value option that was given.
bool Args::flag(const std::string& name) const { return option(name).has_value(); }

std::vector<std::string> Args::unknown(const std::vector<std::string>& known) const {
  std::vector<std::string> out;
  for (const auto& [name, value] : options_)
    if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
  return out;
}

std::string Args::problem(size_t min_positional, size_t max_positional,
                          const std::vector<std::string>& known) const {
  // Unknown options are checked before a missing value, and only the first unknown in given order
  // is named.
  if (const std::vector<std::string> extra = unknown(known); !extra.empty())
    return "no option --" + printable(extra.front());
  if (!missing_value_.empty()) {
    // A trailing option that is not known counts as unknown rather than as needing a value.
    if (std::find(known.begin(), known.end(), missing_value_) == known.end())
      return "no option --" + printable(missing_value_);
    return "--" + missing_value_ + " needs a value";
  }
  if (positional_.size() < min_positional) return "too few words";
  // Names the first word past the allowed count: with max 1 and words a b c, it reports "b".
  if (positional_.size() > max_positional) return "unexpected word \"" + printable(positional_[max_positional]) + "\"";
  return "";
}
