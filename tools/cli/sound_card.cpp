/*
 * Chooses the sound card a live command uses and sets up its mixer. live_device takes --device
 * when given, else the choice kept in drivers_path(). When that choice is no longer current, it
 * asks on a terminal and saves the answer through ask. Every failure prints a message beginning
 * with the command and returns false. player_mic_fraction turns the player's kept microphone
 * level, or the setting, into the fraction prepare_mixer passes to the mixer.
 */
#include "tools/cli/sound_card.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "app/settings_files.h"
#include "engine/core/settings.h"
#include "platform/audio/alsa_mixer.h"
#include "platform/audio/device_choice.h"
#include "platform/audio/input_level.h"
#include "platform/audio/pa_stream.h"

void print_devices(const std::vector<std::string>& offered, const std::string& chosen) {
  for (size_t i = 0; i < offered.size(); ++i)
    std::printf(" %s %2zu  %s\n", offered[i] == chosen ? "*" : " ", i + 1, offered[i].c_str());
}

namespace {

// The choice asked for on the terminal, and kept.
bool ask(const std::vector<std::string>& offered, std::string* device) {
  std::printf("Choose the audio device (a number, Enter to cancel):\n");
  print_devices(offered, "");
  std::printf("> ");
  std::fflush(stdout);
  std::string line, why;
  // End of input or an empty line cancels without writing any choice.
  if (!std::getline(std::cin, line) || line.empty()) return false;
  if (!pick_device(line, offered, device, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return false;
  }
  // A failed write only warns: the picked device is still returned for this run.
  if (!write_device_choice(drivers_path(), *device, offered))
    std::fprintf(stderr, "couldn't write %s; the choice holds for this run only\n", drivers_path().c_str());
  return true;
}

}  // namespace

bool live_device(const char* command, const Args& args, std::string* device) {
  const std::vector<std::string> cards = usable_devices();
  const std::vector<std::string> offered = offered_devices(cards);
  // With no usable card, the message names the device wanted, from --device or else the kept
  // choice, against the offered list.
  if (cards.empty()) {
    const std::string wanted = args.option("device").value_or(read_device_choice(drivers_path()).chosen);
    std::fprintf(stderr, "%s: %s\n", command, missing_device_message(wanted, offered).c_str());
    return false;
  }
  std::string why;
  if (args.option("device")) {
    if (!pick_device(*args.option("device"), offered, device, &why)) {
      std::fprintf(stderr, "%s: %s\n", command, why.c_str());
      return false;
    }
  } else {
    const DEVICE_CHOICE choice = read_device_choice(drivers_path());
    // A current kept choice is used without a prompt. An unreachable JACK fails at once. Only a
    // terminal on both stdin and stdout is asked. Otherwise the command fails, naming how to
    // choose.
    if (choice_is_current(choice, offered)) {
      *device = choice.chosen;
    } else if (jack_unreachable(choice.chosen, offered)) {
      std::fprintf(stderr, "%s: %s\n", command, JACK_NOT_REACHABLE);
      return false;
    } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      if (choice.exists) std::printf("The audio devices have changed since the last choice.\n");
      if (!ask(offered, device)) return false;
    } else {
      std::fprintf(stderr, "%s: %s; choose one with: tembrook-cli devices --choose N\n", command,
                   choice.exists ? "the audio devices have changed since the last choice" : "no audio device chosen");
      return false;
    }
  }
  // The file device can be picked by any path above, yet has no microphone, so a live command
  // refuses it here.
  if (*device == FILE_DEVICE_ENTRY) {
    std::fprintf(stderr,
                 "%s: the file device has no microphone; choose a sound card (tembrook-cli devices --choose N) "
                 "or name one with --device\n",
                 command);
    return false;
  }
  return true;
}

float player_mic_fraction(const std::string& player) {
  int percent = -1;
  // An unreadable level or a percent outside 0 to 100 falls back to settings.mic_level; a kept 65
  // gives 0.65.
  return read_mic_level(player, &percent) && percent >= 0 && percent <= 100 ? percent / 100.0f : settings.mic_level;
}

void prepare_mixer(const std::string& device, const std::string& player) {
  mixer_startup(mixer_for_device(device), player_mic_fraction(player));
}
