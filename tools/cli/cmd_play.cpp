// tembrook-cli play PIECE TAKE [--with-orchestra]: a take on the sound card,
// the soloist alone or with the orchestra as it played.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/wav_export.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "platform/audio/take_player.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/level_meter.h"
#include "tools/cli/piece_arg.h"
#include "tools/cli/sound_card.h"

int cmd_play(const std::vector<std::string>& words) {
  Args args(words, {"with-orchestra"});
  if (const std::string why = args.problem(2, 2, {"with-orchestra", "player", "device"}); !why.empty())
    return usage_error("play", why);
  std::string folder, tag, player;
  if (!resolve_piece("play", args.positional()[0], &folder, &tag)) return 1;
  if (!resolve_player("play", args, "default", &player)) return 1;
  const std::string& name = args.positional()[1];
  // The take's files share this base path and differ only in extension.
  const std::string base = player_piece_folder(player, tag) + name;
  // The name is checked first, and a name that fails is never joined into a path to look up.
  if (!is_safe_name(name) || !is_file(base + ".48k")) {
    std::fprintf(stderr, "play: no take %s of %s by %s (or it kept no 48 kHz recording)\n", name.c_str(),
                 tag.c_str(), player.c_str());
    return 1;
  }
  const bool orchestra = args.flag("with-orchestra");
  // The orchestra file is only required with --with-orchestra; otherwise the path below stays
  // empty and the soloist plays alone.
  if (orchestra && !is_file(base + ".48o")) {
    std::fprintf(stderr, "play: the take %s has no orchestra recording (.48o)\n", name.c_str());
    return 1;
  }
  std::string device, why;
  if (!live_device("play", args, &device)) return 1;
  // Static, so the player and its stream outlive this call's stack frame while playback runs.
  static TAKE_PLAYER take_player;
  // The soloist against the orchestra as the "solo/accomp" mix has it,
  // levelled as export-wav levels it (the soloist alone by its own peak).
  const std::string orchestra_path = orchestra ? base + ".48o" : "";
  const MIX_MODE mix = settings.mix[1];
  float peak = 0;
  // The peak of the mix is measured before playback, so the gain is fixed for the whole take.
  if (!take_mix_peak(base + ".48k", orchestra_path, mix, &peak)) {
    std::fprintf(stderr, "play: couldn't read take %s\n", name.c_str());
    return 1;
  }
  const float gain = level_gain(peak);
  if (!take_player_start(&take_player, device, base + ".48k", orchestra_path, mix, gain, &why)) {
    std::fprintf(stderr, "play: Couldn't access audio device. %s\n", why.c_str());
    return 1;
  }
  // The length is in samples at 48 kHz: 480000 samples are 10.0 s.
  const double secs = take_player.length / 48000.0;
  std::printf("playing %s%s on %s (%.1f s, %s; Ctrl+C stops)\n", name.c_str(),
              orchestra ? " with the orchestra" : "", device.c_str(), secs,
              export_gain_text(20 * std::log10(gain)).c_str());
  std::fflush(stdout);
  const bool terminal = isatty(STDOUT_FILENO);
  watch_for_stop();
  bool lost = false;
  // The buffer is refilled every 20 ms until the take ends or the user stops it. A stream that
  // dies ends the loop as lost.
  while (!take_player_done(take_player) && !stop_asked()) {
    take_player_refill(&take_player);
    if (!pa_stream_alive(&take_player.stream)) {
      lost = true;
      break;
    }
    if (terminal) {
      std::printf("\r  %6.1f / %.1f s ", take_player.played.load() / 48000.0, secs);
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop_watch_end();
  // The counters are read before take_player_stop.
  const double played = take_player.played.load() / 48000.0;
  const long long dry = take_player.dry.load();
  const long long xruns = pa_stream_xruns(take_player.stream);
  take_player_stop(&take_player);
  if (terminal) std::printf("\n");
  std::printf("played %.1f of %.1f s, xruns %lld, late reads %lld\n", played, secs, xruns, dry);
  if (lost) {
    std::fprintf(stderr, "play: Couldn't access audio device.\n");
    // A device lost during playback returns 2; failures before playback begins return 1.
    return 2;
  }
  return 0;
}
