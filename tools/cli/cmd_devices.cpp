// tembrook-cli devices [--choose N|NAME]: the audio devices Tembrook can use,
// the chosen one marked; --choose keeps a new choice in "drivers".
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/device_choice.h"
#include "platform/audio/pa_stream.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/sound_card.h"

// Takes no positional words and only --choose. A trailing --choose without a value is refused by
// problem before any device is read.
int cmd_devices(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(0, 0, {"choose"}); !why.empty()) return usage_error("devices", why);
  const std::vector<std::string> cards = usable_devices();
  // Choices are made and checked against this offered list, not the raw card list.
  const std::vector<std::string> offered = offered_devices(cards);
  DEVICE_CHOICE choice = read_device_choice(drivers_path());
  if (args.option("choose")) {
    std::string chosen, why;
    if (!pick_device(*args.option("choose"), offered, &chosen, &why)) {
      std::fprintf(stderr, "devices: %s\n", why.c_str());
      return 1;
    }
    if (!write_device_choice(drivers_path(), chosen, offered)) {
      std::fprintf(stderr, "devices: couldn't write %s\n", drivers_path().c_str());
      return 1;
    }
    // Re-reading the file after writing makes the listing and the staleness check reflect what was
    // stored.
    choice = read_device_choice(drivers_path());
    std::printf("chose %s\n", chosen.c_str());
  }
  std::printf("Audio devices that can record one channel and play two at 48000 Hz:\n");
  print_devices(offered, choice.chosen);
  // The empty-card message comes after the heading and the (empty) list.
  if (cards.empty()) std::printf("%s\n", NO_DEVICE_MESSAGE);
  if (!choice.exists)
    std::printf("No device chosen yet: tembrook-cli devices --choose N|NAME\n");
  else if (!choice_is_current(choice, offered))
    std::printf("The list has changed since %s was chosen: choose again with tembrook-cli devices --choose N|NAME\n",
                choice.chosen.c_str());
  return 0;
}
