/*
 * Keeps the user's device choice in "drivers" and turns the user's word into one offered entry.
 * offered_devices puts the file device last. write_device_choice stores the chosen entry and the
 * list without that last entry; read_device_choice reads them back. choice_is_current compares the
 * stored list with the one offered now. pick_device accepts a number, an exact name or a fragment
 * of exactly one name in any case.
 */
#include "platform/audio/device_choice.h"

#include <algorithm>
#include <cctype>

#include "engine/core/atomic_file.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::vector<std::string> offered_devices(const std::vector<std::string>& sound_cards) {
  std::vector<std::string> list = sound_cards;
  list.push_back(FILE_DEVICE_ENTRY);
  return list;
}

std::string drivers_path() { return data_root() + "drivers"; }

DEVICE_CHOICE read_device_choice(const std::string& path) {
  DEVICE_CHOICE choice;
  std::istringstream in = text_stream(path);
  // A missing or empty file leaves `exists` false, so choice_is_current reports the choice as
  // stale and it is asked for again.
  if (!in || !std::getline(in, choice.chosen)) return choice;
  choice.exists = true;
  for (std::string line; std::getline(in, line);) choice.stored.push_back(line);
  return choice;
}

bool write_device_choice(const std::string& path, const std::string& chosen, const std::vector<std::string>& offered) {
  AtomicFile file;
  if (!file.open(path)) return false;
  std::fprintf(file.file(), "%s\n", chosen.c_str());
  // The `i + 1 < size` form skips the last entry (the file device) and writes no list at all for
  // an empty one, without unsigned underflow.
  for (size_t i = 0; i + 1 < offered.size(); ++i) std::fprintf(file.file(), "%s\n", offered[i].c_str());
  return file.commit();
}

bool choice_is_current(const DEVICE_CHOICE& choice, const std::vector<std::string>& offered) {
  if (!choice.exists || offered.empty()) return false;
  // `offered` is known to be non-empty here, so `end() - 1` is valid; the stored list is compared
  // with every entry but the last.
  if (choice.stored != std::vector<std::string>(offered.begin(), offered.end() - 1)) return false;
  return std::find(offered.begin(), offered.end(), choice.chosen) != offered.end();
}

bool pick_device(const std::string& word, const std::vector<std::string>& offered, std::string* chosen,
                 std::string* why) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Six digits or more give 0, which fails the range check below instead of overflowing stoul.
    // "2" in a list of three picks offered[1]; "0" is refused.
    const size_t n = word.size() < 6 ? std::stoul(word) : 0;
    if (n >= 1 && n <= offered.size()) {
      *chosen = offered[n - 1];
      return true;
    }
    *why = "there is no device " + word + " (the list has " + std::to_string(offered.size()) + ")";
    return false;
  }
  // An exact name wins before fragments, so a name that is contained in another name still picks
  // itself.
  if (std::find(offered.begin(), offered.end(), word) != offered.end()) {
    *chosen = word;
    return true;
  }
  std::vector<std::string> matches;
  for (const std::string& name : offered)
    if (!word.empty() && lower(name).find(lower(word)) != std::string::npos) matches.push_back(name);
  if (matches.size() == 1) {
    *chosen = matches[0];
    return true;
  }
  // When nothing matches a word that mentions JACK and no JACK device is offered, the JACK server
  // message is given instead of "no such device".
  if (matches.empty() && jack_unreachable(word, offered)) {
    *why = JACK_NOT_REACHABLE;
    return false;
  }
  *why = matches.empty() ? "no audio device is called \"" + word + "\""
                         : "\"" + word + "\" names " + std::to_string(matches.size()) + " devices; say which";
  return false;
}

bool jack_unreachable(const std::string& wanted, const std::vector<std::string>& offered) {
  if (lower(wanted).find("jack") == std::string::npos) return false;
  for (const std::string& name : offered)
    if (lower(name).find("jack") != std::string::npos) return false;
  return true;
}

std::string missing_device_message(const std::string& wanted, const std::vector<std::string>& offered) {
  return jack_unreachable(wanted, offered) ? JACK_NOT_REACHABLE : NO_DEVICE_MESSAGE;
}
