/*
 * Reads and writes the small settings files kept under the data root: the sound card's sample
 * rates (from the install folder), the mixes, tuning and delays ("parms.mix"), the preferences,
 * the last player and piece, and each player's microphone level. Readers start from defaults and
 * keep a default wherever a value fails to parse or falls out of range. Writers go through
 * AtomicFile, and report success only when commit does. mix_problem holds the message about an
 * unreadable or damaged "parms.mix" until the next read_mix_settings.
 */
#include "app/settings_files.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/settings.h"

namespace {

// Empty when the last read found nothing to report, including when the file is missing.
std::string mix_problem;

// Lets File close the stream on every return path.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Settings are read leniently: what cannot be read keeps its default, and
// a file that is there but unreadable is named in the log.
File open_read(const std::string& path) {
  File f(open_to_read(path, "r"));
  if (!f && !read_failed_as_missing()) log_line("%s --- using defaults", cannot_read(path).c_str());
  return f;
}

float little_endian_float(const unsigned char* bytes) {
  // Assembles the four bytes least significant first whatever the host's byte order; memcpy then
  // takes the bits as a float.
  uint32_t bits = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                  uint32_t{bytes[3]} << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Reads one value; keeps `*target` unless the value parses and `in_range`.
// Returns false once the file holds nothing more that parses.
template <typename T, typename Range>
bool read_value(FILE* f, const char* format, T* target, Range in_range) {
  T value;
  // A value that parses but is out of range still returns true, so the values after it go on being
  // read.
  if (std::fscanf(f, format, &value) != 1) return false;
  if (in_range(value)) *target = value;
  return true;
}

bool is_flag(int v) { return v == 0 || v == 1; }

std::string mic_level_path(const std::string& player) {
  return data_root() + "audio/" + player + "/mic_level.dat";
}

}  // namespace

std::string settings_path(const std::string& name) { return data_root() + name; }

const std::string& mix_settings_problem() { return mix_problem; }

void read_sound_info() {
  // These defaults stand when the file is missing or shorter than 8 bytes; only its first 8 bytes
  // are used, input rate first.
  settings.input_sr = 48000;
  settings.output_sr = 48000;
  std::string path = install_data_dir() + "sound_info.dat";
  File f(open_to_read(path.c_str(), "rb"));
  unsigned char bytes[15];
  if (!f || std::fread(bytes, 1, sizeof bytes, f.get()) < 8) {
    log_line("couldn't read %s --- using defaults", path.c_str());
    return;
  }
  settings.input_sr = little_endian_float(bytes);
  settings.output_sr = little_endian_float(bytes + 4);
  log_line("output sr = %f input sr = %f", settings.output_sr, settings.input_sr);
}

void read_mix_settings() {
  // Only the fields stored in "parms.mix" are reset; other settings keep their values.
  SETTINGS defaults;
  for (int m = 0; m < NUM_MIX_MODES; ++m) settings.mix[m] = defaults.mix[m];
  settings.tuning = defaults.tuning;
  settings.accomp_on_speakers = defaults.accomp_on_speakers;
  settings.rate_48k = defaults.rate_48k;
  settings.delay_secs = defaults.delay_secs;
  settings.pluck_marker = defaults.pluck_marker;
  settings.mic_level = defaults.mic_level;

  mix_problem.clear();
  const std::string path = settings_path("parms.mix");
  const std::string defaults_kept =
      ": the output mixes, tuning and start delay are the defaults until they are saved again";
  File f = open_read(path);
  if (!f) {
    // A missing file is no problem; an existing one that cannot be read is.
    if (!read_failed_as_missing()) mix_problem = cannot_read(path) + defaults_kept;
    return;
  }
  FILE* in = f.get();
  auto unit = [](float v) { return v >= 0 && v <= 1; };
  for (int m = 0; m < NUM_MIX_MODES; ++m) {
    MIX_MODE& mode = settings.mix[m];
    // Volume must lie strictly between 0 and 2. When a later mode's volume fails to parse, the
    // modes already read keep their values and the rest stay default.
    if (!read_value(in, "%f", &mode.volume, [](float v) { return v > 0 && v < 2; })) {
      // A value out of range is passed over in silence; a file with not one
      // value that reads is damaged, and the player is told.
      if (m == 0) mix_problem = path + " holds no setting that reads" + defaults_kept;
      return;
    }
    // Each mode holds volume, balance and pan in that order, the order write_mix_settings uses.
    if (!read_value(in, "%f", &mode.balance, unit) || !read_value(in, "%f", &mode.pan, unit)) return;
  }
  // The chain stops at the first value that does not parse. Tuning must be strictly between 420
  // and 470, the delay 0 to 19 seconds, and the mic level above 0 up to 1.
  read_value(in, "%f", &settings.tuning, [](float v) { return v > 420 && v < 470; }) &&
      read_value(in, "%d", &settings.accomp_on_speakers, is_flag) &&
      read_value(in, "%d", &settings.rate_48k, is_flag) &&
      read_value(in, "%d", &settings.delay_secs, [](int v) { return v >= 0 && v <= 19; }) &&
      read_value(in, "%d", &settings.pluck_marker, is_flag) &&
      read_value(in, "%f", &settings.mic_level, [](float v) { return v > 0 && v <= 1; });
}

// Writes in the exact order read_mix_settings reads. False when the file cannot be opened or
// committed.
bool write_mix_settings() {
  AtomicFile out;
  if (!out.open(settings_path("parms.mix"))) return false;
  FILE* f = out.file();
  for (const MIX_MODE& mode : settings.mix)
    std::fprintf(f, "%f\n%f\n%f\n", mode.volume, mode.balance, mode.pan);
  std::fprintf(f, "%f\n%d\n%d\n%d\n%d\n", settings.tuning, settings.accomp_on_speakers,
               settings.rate_48k, settings.delay_secs, settings.pluck_marker);
  std::fprintf(f, "%f\n", settings.mic_level);
  return out.commit();
}

void read_preferences() {
  settings.audio_intro = 1;
  File f = open_read(settings_path("preferences"));
  int intro;
  // Any integer read is kept, with no range check; otherwise the intro stays on.
  if (f && std::fscanf(f.get(), "audio_intro = %d", &intro) == 1) settings.audio_intro = intro;
}

bool write_preferences() {
  AtomicFile out;
  if (!out.open(settings_path("preferences"))) return false;
  std::fprintf(out.file(), "audio_intro = %d\n", settings.audio_intro);
  return out.commit();
}

bool write_player_state(const std::string& player, const std::string& tag, RAT range_start,
                        RAT range_end) {
  AtomicFile out;
  if (!out.open(settings_path("player_state.dat"))) return false;
  // One line for the player, one for the tag, then the range as two num/den pairs.
  std::fprintf(out.file(), "%s\n%s\n%d/%d %d/%d\n", player.c_str(), tag.c_str(), range_start.num,
               range_start.den, range_end.num, range_end.den);
  return out.commit();
}

// The stored range is not read back here. The player's line may hold spaces, but the tag ends at
// the first whitespace. Both outputs stay untouched unless both parse.
bool read_player_state(std::string* player, std::string* tag) {
  File f = open_read(settings_path("player_state.dat"));
  if (!f) return false;
  char name[500], piece[500];
  if (std::fscanf(f.get(), "%499[^\n]", name) != 1) return false;
  if (std::fscanf(f.get(), "%499s", piece) != 1) return false;
  *player = name;
  *tag = piece;
  return true;
}

bool write_mic_level(const std::string& player, int gain_index) {
  // The player name is checked before any path is built from it, and the player's folder is made
  // before the file is written.
  if (!is_player_name(player)) return false;
  if (!make_folders(data_root() + "audio/" + player)) return false;
  AtomicFile out;
  if (!out.open(mic_level_path(player))) return false;
  std::fprintf(out.file(), "miclevel = %d\n", gain_index);
  return out.commit();
}

bool read_mic_level(const std::string& player, int* gain_index) {
  if (!is_player_name(player)) return false;
  File f = open_read(mic_level_path(player));
  return f && std::fscanf(f.get(), "miclevel = %d", gain_index) == 1;
}
