// tembrook-cli export-wav, decode-orchestra, to8k: a take's and a piece's
// audio files.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/audio/audio_state.h"
#include "engine/audio/ogg_decode.h"
#include "engine/audio/take_audio.h"
#include "engine/audio/wav_export.h"
#include "engine/core/paths.h"
#include "engine/core/printable.h"
#include "engine/core/settings.h"
#include "engine/takes/take_recovery.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"
#include "tools/cli/progress.h"
#include "tools/cli/take_arg.h"

// Takes PIECE TAKE [OUT] and --player. The player defaults to "default", and whether --player was
// given is passed on to resolve_take, which receives player by pointer.
int cmd_export_wav(const std::vector<std::string>& words) {
  const Args args(words, {});
  if (const std::string why = args.problem(2, 3, {"player"}); !why.empty()) return usage_error("export-wav", why);
  std::string folder, tag, player, name;
  if (!resolve_piece("export-wav", args.positional()[0], &folder, &tag) ||
      !resolve_player("export-wav", args, "default", &player) ||
      !resolve_take("export-wav", args.positional()[1], tag, args.option("player").has_value(), &player, &name))
    return 1;
  // The folder is joined directly to file names below.
  const std::string take_folder = player_piece_folder(player, tag);
  // A take still marked as being recorded is not whole: every command
  // treats it alike until it is recovered.
  if (path_exists(take_folder + name + "." + RECORDING_MARK)) {
    std::fprintf(stderr, "export-wav: %s\n", take_in_recording_message(name).c_str());
    return 1;
  }
  // Without OUT, the file is written beside the take under its name. ".wav" is appended only when
  // missing, so "mix" becomes "mix.wav" and "a.wav" stays.
  std::string out = args.positional().size() == 3 ? args.positional()[2] : take_folder + name;
  if (!out.ends_with(".wav")) out += ".wav";

  // Written by the export and read by the second lambda for the progress line. Relaxed order
  // suffices because only this one value is read.
  std::atomic<float> progress{0};
  std::string failure;
  double gain_db = 0;
  ProgressLine line("export-wav " + name);
  const bool ok = run_showing_progress(
      line,
      [&] {
        // The soloist against the orchestra, as the "solo/accomp" output mix has it.
        return export_take_wav(take_folder, name, out, settings.mix[1], &progress, &failure, &gain_db);
      },
      [&] { return progress.load(std::memory_order_relaxed); });
  if (!ok) {
    // Hints are chosen by matching the failure text. Text containing "no orchestra" points to
    // oracle; text starting with "no take" points to takes.
    if (failure.find("no orchestra") != std::string::npos)
      failure += ": it was imported, not rehearsed; tembrook-cli oracle " + tag + " " + name +
                 " renders the orchestra from its alignment";
    else if (failure.rfind("no take", 0) == 0)
      failure += " (tembrook-cli takes " + tag + " lists them)";
    std::fprintf(stderr, "export-wav: %s\n", failure.c_str());
    return 1;
  }
  std::printf("wrote %s (%s)\n", out.c_str(), export_gain_text(gain_db).c_str());
  return 0;
}

// Takes one PIECE and no options. folder + tag is the stem that names both the input .ogg and the
// output .raw.
int cmd_decode_orchestra(const std::vector<std::string>& words) {
  const Args args(words, {});
  if (const std::string why = args.problem(1, 1, {}); !why.empty()) return usage_error("decode-orchestra", why);
  std::string folder, tag;
  if (!resolve_piece("decode-orchestra", args.positional()[0], &folder, &tag)) return 1;
  const std::string stem = folder + tag;
  // A piece folder of the data root that is a link elsewhere is not written through.
  if (folder.compare(0, data_root().size(), data_root()) == 0 && !stays_inside_data_root(folder)) {
    std::fprintf(stderr, "decode-orchestra: %s leads out of the data root %s; nothing is written there\n",
                 folder.c_str(), data_root().c_str());
    return 1;
  }
  if (!path_exists(stem + ".ogg")) {
    std::fprintf(stderr, "decode-orchestra: the piece has no orchestra recording %s.ogg\n", stem.c_str());
    return 1;
  }
  std::printf("Decompressing audio ...\n");
  // why is scoped to this if and is passed through printable before it is shown.
  if (std::string why; !decode_orchestra(stem, &why)) {
    std::fprintf(stderr, "decode-orchestra: %s\n", printable(why).c_str());
    return 1;
  }
  std::printf("wrote %s.raw\n", stem.c_str());
  return 0;
}

// Takes IN OUT and no options.
int cmd_to8k(const std::vector<std::string>& words) {
  const Args args(words, {});
  if (const std::string why = args.problem(2, 2, {}); !why.empty()) return usage_error("to8k", why);
  // A negative frame count means the input couldn't be read.
  int frames = convert_48k_to_8k(args.positional()[0]);
  if (frames < 0) {
    std::fprintf(stderr, "to8k: couldn't read %s\n", args.positional()[0].c_str());
    return 1;
  }
  // Called after the conversion and given only the output path.
  if (!write_take_audio(args.positional()[1])) {
    std::fprintf(stderr, "to8k: couldn't write %s\n", args.positional()[1].c_str());
    return 1;
  }
  // Duration is frames × 256 / 8000: 500 frames print as 16.00 s.
  std::printf("wrote %s: %d frames (%.2f s)\n", args.positional()[1].c_str(), frames, frames * 256.0 / 8000.0);
  return 0;
}
