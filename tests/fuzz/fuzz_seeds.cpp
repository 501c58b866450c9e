// Writes the seed inputs of every fuzz target from the project's own
// fixtures: fuzz_seeds DIR makes DIR/<target>/.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/players.h"
#include "app/settings_files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/import/midi_bytes.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the folder first, so a seed can go into a target folder that is not there yet; a seed of
// the same name is overwritten.
void write_seed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Every file of a piece folder, by extension.
std::vector<FUZZ_FILE> piece_files(const fs::path& folder) {
  std::vector<FUZZ_FILE> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename();
    size_t dot = name.find('.');
    // Files with no dot, and files over 200000 bytes, are skipped so that each seed stays small.
    if (dot == std::string::npos || e.file_size() > 200000) continue;
    // The key runs from the first dot, so "p.cue!" gives ".cue!" and a name like "a.b.c" gives
    // ".b.c".
    std::string ext = name.substr(dot);
    // Audio files are left out of the piece seeds.
    if (ext == ".ogg" || ext == ".raw" || ext == ".flac") continue;
    files.push_back({ext, read_all(e.path())});
  }
  return files;
}

std::string bytes_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

void midi_seeds(const fs::path& dir) {
  // Format 1: a conductor track with meter and tempo changes, a solo, a
  // chord part with running status.
  Bytes conductor = concat({time_sig_event(0, 3, 2), tempo_event(0, 600000),
                            ev(0, {0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'}),
                            time_sig_event(1152, 2, 2), tempo_event(0, 400000)});
  // The bare {71, 61}, {67, 0} and {71, 0} events have no status byte and rely on running status
  // from the note-on before them.
  Bytes solo = concat({ev(192, {0x90, 72, 90}), ev(96, {0x80, 72, 0}), ev(0, {0x90, 74, 91}),
                       ev(192, {0x80, 74, 0}), ev(480, {0x90, 67, 60}), ev(0, {71, 61}),
                       ev(96, {67, 0}), ev(0, {71, 0})});
  // Besides running status, the chord part also holds a controller change and a system-exclusive
  // message.
  Bytes chords = concat({ev(0, {0x91, 48, 70}), ev(0, {52, 70}), ev(384, {0x81, 48, 0}),
                         ev(0, {52, 0}), ev(0, {0xB1, 7, 100}), ev(0, {0xF0, 0x02, 0x7E, 0xF7})});
  write_seed(dir, "format1.mid",
             bytes_of(concat({header(1, 3, 96), track(conductor), track(solo), track(chords)})));
  // Format 0: the parts are channels.
  Bytes one = concat({time_sig_event(0, 4, 2), ev(0, {0x90, 60, 80}), ev(0, {0x91, 36, 80}),
                      ev(480, {0x80, 60, 0}), ev(0, {0x81, 36, 0})});
  // One track at 480 ticks a quarter note, with two channels standing for two parts.
  write_seed(dir, "format0.mid", bytes_of(concat({header(0, 1, 480), track(one)})));
}

void settings_seeds(const fs::path& dir, const std::string& root) {
  // The files as the program writes them, then read back as one input.
  settings = SETTINGS{};
  write_mix_settings();
  write_preferences();
  write_player_state("Anna Maria", "p", RAT{1, 4}, RAT{9, 2});
  write_mic_level("anna", 12);
  // Clears the player list so the player file holds just the two players added next.
  forget_players();
  add_player("Anna Maria", "violin");
  add_player("Bert", "cello");
  write_player_list();
  // Each entry's name is the key its bytes go under; sound_info.dat is built by hand with an
  // explicit length of 15 because it holds zero bytes.
  std::vector<FUZZ_FILE> files = {
      {"parms.mix", read_all(root + "parms.mix")},
      {"preferences", read_all(root + "preferences")},
      {"player_state.dat", read_all(root + "player_state.dat")},
      {"player", read_all(root + "player")},
      {"mic_level.dat", read_all(root + "audio/anna/mic_level.dat")},
      {"sound_info.dat", std::string("\x00\x80\x3b\x47\x00\x44\x2c\x47nothing", 15)},
      {".bex", "p.000\np.001\n"},
  };
  // One seed with every file together, then one seed for each file alone.
  write_seed(dir, "all", join_files(files));
  for (const FUZZ_FILE& f : files) write_seed(dir, f.name, join_files({f}));
}

void parse_seeds(const fs::path& dir, const std::string& root) {
  // The sonatina's parse as the program writes it, whole, stopped early and
  // in the older two-column form.
  fs::path folder = fs::path(root) / "scores/sonatina";
  fs::create_directories(folder);
  // The piece is copied into the data root so the parse written below lands there and not among
  // the fixtures.
  fs::copy(fs::path(TEMBROOK_FIXTURES) / "pieces" / "sonatina", folder,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // If the piece does not load, the parse seeds are skipped while the seeds already written stay.
  if (!read_piece((folder / "sonatina").c_str(), "")) {
    std::fprintf(stderr, "fuzz_seeds: the sonatina does not load: %s\n", score.failure);
    return;
  }
  select_player_piece("anna", "sonatina");
  select_take("sonatina.000");
  // The range runs from the first solo note to the last, so every note given a frame below falls
  // in it.
  set_performance_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
  for (int k = 0; k < score.num_solo; ++k) {
    // Frames 10 apart give the parse rising note times: 0, 10, 20 and so on.
    writable_score.solo[k].onset_frame = 10.0f * k;
    writable_score.solo[k].frame = 10 * k;
  }
  write_parse();
  // take_file names a file of the selected take, here sonatina.000.
  std::string whole = read_all(take_file("times"));
  write_seed(dir, "whole.times", whole);
  // The same take's note times, as training reads them.
  write_seed(dir.parent_path() / "training", "whole.atm", read_all(take_file("atm")));
  std::istringstream lines(whole);
  std::string line, early, two_columns;
  for (int n = 0; std::getline(lines, line); ++n) {
    // The first two lines alone stand for a parse stopped early.
    if (n < 2) early += line + "\n";
    // From the fifth line on, the last tab and everything after it are cut, giving the two-column
    // form; a line with no tab stays whole because rfind then returns npos.
    two_columns += (n >= 4 ? line.substr(0, line.rfind('\t')) : line) + "\n";
  }
  write_seed(dir, "early.times", early);
  write_seed(dir, "two-columns.times", two_columns);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  const std::string root = (out / "root/").string();
  fs::create_directories(root);
  // The data root is moved to DIR/root/ and paths_reset is called after setenv, so the files the
  // program writes while making seeds land there.
  setenv("TEMBROOK_DATA", root.c_str(), 1);
  paths_reset();
  log_discard();

  midi_seeds(out / "midi");
  // MusicXML: a MuseScore export, plain and compressed, and one by hand
  // with a pickup, ties, a chord, repeats with endings and a fermata.
  for (const char* score : {"twinkle.musicxml", "twinkle.mxl", "repeats-ties-fermata.musicxml"})
    write_seed(out / "musicxml", score, read_all(fs::path(TEMBROOK_FIXTURES) / "musicxml" / score));
  for (const char* piece : {"sonatina", "minuet", "barcarolle"})
    write_seed(out / "piece", piece,
               join_files(piece_files(fs::path(TEMBROOK_FIXTURES) / "pieces" / piece)));
  write_seed(out / "piece", "demo", join_files(piece_files(fs::path(TEMBROOK_SOURCE_DIR) / "data/demo")));
  write_seed(out / "piece", "chorale",
             join_files(piece_files(fs::path(TEMBROOK_FIXTURES) / "rendered")));
  // The sonatina with a player's own marks.
  std::vector<FUZZ_FILE> own = piece_files(fs::path(TEMBROOK_FIXTURES) / "pieces" / "sonatina");
  own.push_back({".cue!", "cue = 1+0/1\n"});
  own.push_back({".hnd!", "cue\t2+0/1\nset_tempo\t3+0/1\t1/4 = 72\n"});
  write_seed(out / "piece", "sonatina-player", join_files(own));

  const fs::path violin = fs::path(TEMBROOK_SOURCE_DIR) / "data/train/violin";
  write_seed(out / "models", "quant", join_files({{"quant.dat", read_all(violin / "quant.dat")}}));
  write_seed(out / "models", "distribution",
             join_files({{"distribution.dat", read_all(violin / "distribution.dat")}}));

  // The orchestra: a tone of three hops as ".raw", two frames as ".voc".
  std::string raw(1, '\0');
  for (int i = 0; i < 3 * 1024; ++i) {
    // An amplitude of 8000 keeps every sample well inside the int16 range.
    const int16_t v = static_cast<int16_t>(8000 * std::sin(i * 0.0575));
    raw.append(reinterpret_cast<const char*>(&v), 2);
  }
  write_seed(out / "orchestra", "tone.raw", raw);
  std::string voc(1, '\1');
  for (int i = 0; i < 2 * 426; ++i) {
    // Two frames of 426 bins, each bin two floats: bin 20 of each frame has 0.5 as its first
    // value, and the second value steps through multiples of 0.25 as i runs.
    const float bin[2] = {i % 426 == 20 ? 0.5f : 0.0f, 0.25f * (i % 7)};
    voc.append(reinterpret_cast<const char*>(bin), sizeof bin);
  }
  write_seed(out / "orchestra", "frames.voc", voc);

  // These two come last because they write real program files into root, which the seeds above do
  // not need.
  settings_seeds(out / "settings", root);
  parse_seeds(out / "parse", root);
  std::printf("fuzz_seeds: seeds in %s\n", out.c_str());
  return 0;
}
