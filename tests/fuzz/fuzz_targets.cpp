/*
 * Binds each reader of outside files to a named fuzz entry: a set-up prepares shared state, and a
 * run writes the input's bytes where that reader looks and then calls it. Every entry shares one
 * scratch folder from make_scratch, which the data-root and install variables point at, so each
 * run first removes or overwrites the files it uses. The parse and training set-ups copy the
 * sonatina fixture in and load it, and their runs rely on that state. split_files turns one input
 * into several named files. stopping swallows Stop, so every other failure reaches the fuzzer.
 */
#include "tests/fuzz/fuzz_targets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/piece_load.h"
#include "app/players.h"
#include "app/settings_files.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/piece_audio.h"
#include "engine/audio/stretch_render.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/core/take_lists.h"
#include "engine/listening/listening_init.h"
#include "engine/listening/model_files.h"
#include "engine/linalg/matrix_pools.h"
#include "engine/prediction/timing_ops.h"
#include "engine/prediction/trained_model.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"
#include "tools/import/midi_file.h"
#include "tools/import/piece_files.h"
#include "tools/import/piece_layout.h"

namespace fs = std::filesystem;

namespace {

// One scratch folder per process, as the data root and the installation
// data: the readers find their files where they look for them.
std::string scratch;

void make_scratch() {
  // Several set-ups call this, so only the first call in a process builds the folder.
  if (!scratch.empty()) return;
  const char* base = std::getenv("TEMBROOK_FUZZ_TMP");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tembrook-fuzz-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in the buffer itself, so pattern then holds the created
  // folder's name.
  if (!mkdtemp(pattern.data())) std::abort();
  scratch = pattern + "/";
  fs::create_directories(scratch + "root/scores/p");
  fs::create_directories(scratch + "root/audio/anna/p");
  fs::create_directories(scratch + "install/train/violin");
  // Both variables are set before paths_reset is called.
  setenv("TEMBROOK_DATA", (scratch + "root").c_str(), 1);
  setenv("TEMBROOK_INSTALL", (scratch + "install").c_str(), 1);
  paths_reset();
  log_discard();  // millions of inputs: their lines go nowhere
  // The error_code overload keeps a failed removal at exit from throwing.
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  // The file is truncated, so a shorter input leaves nothing of a longer earlier one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A Stop is a reader's proper answer to bad input.
template <typename F>
void stopping(F body) {
  // Only Stop is caught; any other exception propagates to the fuzzer as a failure.
  try {
    body();
  } catch (const Stop&) {
  }
}

// --- the MIDI reader, and the importer's layout and files after it ---

void run_midi(const uint8_t* data, size_t size) {
  stopping([&] {
    MIDI_FILE midi = parse_midi_bytes("fuzz.mid", data, size);
    midi_tick_seconds(midi, midi.end_tick);
    // The importer's next steps: a solo part and the rest as accompaniment,
    // written as a piece that must load.
    PIECE_LAYOUT layout = lay_out_piece(midi, 1, {});
    const std::string folder = scratch + "root/scores/p/";
    // Removing the previous input's piece files means read_piece sees only what write_piece_files
    // wrote for this input.
    for (const char* ext : {".nam", ".info", ".bar", ".tch", ".solo", ".acc"})
      std::remove((folder + "p" + ext).c_str());
    write_piece_files(layout, folder, "p", "fuzz");
    // The empty second argument loads the piece with no player's files.
    read_piece((folder + "p").c_str(), "");
  });
}

// --- the piece loader: a piece's files, and a player's marks ---

void run_piece(const uint8_t* data, size_t size) {
  const std::string folder = scratch + "root/scores/p/";
  const std::string player = scratch + "root/audio/anna/p/";
  std::error_code ec;
  // Both folders are emptied for every input, so no file from an earlier input is loaded.
  for (const std::string& dir : {folder, player}) {
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
  }
  for (const FUZZ_FILE& f : split_files(data, size)) {
    // ".hnd!" and ".cue!" are the player's own.
    bool own = !f.name.empty() && f.name.back() == '!';
    std::string ext = own ? f.name.substr(0, f.name.size() - 1) : f.name;
    // Names that are not extensions are skipped, and so are names with a '/', so writes stay
    // inside the two folders.
    if (ext.empty() || ext[0] != '.' || ext.find('/') != std::string::npos) continue;
    write_file((own ? player : folder) + "p" + ext, f.content);
  }
  stopping([&] { read_piece((folder + "p").c_str(), player.c_str()); });
}

// --- the parse readers, over a loaded piece ---

void set_up_parse() {
  make_scratch();
  const std::string folder = scratch + "root/scores/p/";
  fs::copy(fs::path(TEMBROOK_FIXTURES) / "pieces" / "sonatina", folder,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename();
    // For example, "sonatina.bar" becomes "p.bar": everything from the first dot is kept after
    // "p".
    fs::rename(e.path(), folder + "p" + name.substr(name.find('.')));
  }
  // A fixture that fails to load or select stops the process before any input is run.
  if (!read_piece((folder + "p").c_str(), "")) std::abort();
  if (!select_player_piece("anna", "p") || !select_take("p.000")) std::abort();
}

void run_parse(const uint8_t* data, size_t size) {
  // take_file resolves against the take chosen by select_take in set_up_parse. All four readers
  // below see the same bytes.
  write_file(take_file("times"), data, size);
  stopping([] { read_parse(); });
  stopping([] {
    int first = 0, last = 0;
    read_parse_strict("p.000", &first, &last);
  });
  stopping([] {
    PARSE_VALUES values;
    read_parse_values("p.000", &values);
  });
  stopping([] {
    PARSE_VALUES values;
    read_parse_by_position("p.000", &values);
  });
}

// --- the orchestra recording, read as a piece load reads it and played
// through the vocoder: the first byte chooses ".raw" (even) or ".voc" ---

void set_up_orchestra() {
  make_scratch();
  vocoder_init();
}

void run_orchestra(const uint8_t* data, size_t size) {
  // The first byte only picks the format, so an empty input has nothing to read.
  if (size == 0) return;
  // For example, a first byte of 0x05 is odd, so the rest is written as "p.voc".
  const bool voc = data[0] & 1;
  const std::string path = scratch + "root/scores/p/p" + (voc ? ".voc" : ".raw");
  write_file(path, data + 1, size - 1);
  stopping([&] {
    if (voc ? read_orchestra_voc(path) : read_48khz_raw_audio_name(path)) {
      // The form is set only after a successful read, so the render runs only over audio the
      // matching reader accepted.
      audio.orchestra.form = voc ? ORCHESTRA_VCODE : ORCHESTRA_SAMPLED;
      const ORCHESTRA_SOURCE source = orchestra_source_of(audio.orchestra);
      // The sink's callback ignores every hop; only the rendering itself is exercised.
      render_stretched(source, 0.8f, 440.0f, 0.2f, HOP_SINK{nullptr, [](void*, const int16_t*, int) {}});
    }
  });
  // The file is removed so it does not linger for a later input that picks the other extension.
  std::remove(path.c_str());
}

// --- a take's note times (".atm") through the timing model's training:
// whatever the take holds, no model that is not finite is written ---

void set_up_training() {
  make_scratch();
  const std::string folder = scratch + "root/scores/p/";
  fs::copy(fs::path(TEMBROOK_FIXTURES) / "pieces" / "sonatina", folder,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename();
    if (name[0] != 'p') fs::rename(e.path(), folder + "p" + name.substr(name.find('.')));
  }
  // These initialisations precede load_piece, which runs with prediction on.
  init_listening();
  alloc_matrix_buff();
  alloc_perm_matrix_buff();
  PIECE_LOAD load;
  load.folder = folder;
  load.tag = "p";
  load.player = "anna";
  load.prediction = true;
  std::string failure;
  if (!load_piece(load, &failure)) std::abort();
}

void run_training(const uint8_t* data, size_t size) {
  const std::string folder = scratch + "root/audio/anna/p/";
  const std::string model = player_model_path();
  // With the old model gone, is_file below is true only for a model written from this input.
  std::remove(model.c_str());
  write_file(folder + "p.000.atm", data, size);
  // The take list names the one take that training reads.
  write_file(folder + "p.bex", "p.000\n");
  stopping([] { add_takes_to_training({"p.000"}, WHOLE_PIECE_FROM, WHOLE_PIECE_TO); });
  // What training wrote, it must be able to read back.
  TRAINED_MODEL written;
  // A model that was written but cannot be read back aborts, which the fuzzer reports even though
  // nothing crashed.
  if (is_file(model) && !read_bnt(model.c_str(), &written)) std::abort();
}

// --- the model readers: ".bnt", "quant.dat", "distribution.dat" ---

void set_up_models() {
  make_scratch();
  init_listening();
}

void run_models(const uint8_t* data, size_t size) {
  for (const FUZZ_FILE& f : split_files(data, size)) {
    // Every file in the input reuses one path, each overwriting the last before it is read.
    const std::string path = scratch + "model";
    write_file(path, f.content);
    stopping([&] {
      // A name other than these three is written but never read.
      if (f.name == "quant.dat") {
        read_quant(path.c_str());
      } else if (f.name == "distribution.dat") {
        read_distributions(path.c_str());
      } else if (f.name == ".bnt") {
        TRAINED_MODEL model;
        read_bnt(path.c_str(), &model);
      }
    });
  }
}

// --- the settings readers ---

void run_settings(const uint8_t* data, size_t size) {
  const std::string root = scratch + "root/";
  // Every settings file is removed first, so a file absent from this input does not carry over
  // from an earlier one.
  for (const char* name : {"parms.mix", "preferences", "player_state.dat", "player",
                           "audio/anna/mic_level.dat", "audio/anna/p/p.bex"})
    std::remove((root + name).c_str());
  std::remove((scratch + "install/sound_info.dat").c_str());
  // Names outside this list are dropped.
  for (const FUZZ_FILE& f : split_files(data, size)) {
    if (f.name == "sound_info.dat")
      write_file(scratch + "install/sound_info.dat", f.content);
    else if (f.name == "parms.mix" || f.name == "preferences" || f.name == "player_state.dat" ||
             f.name == "player")
      write_file(root + f.name, f.content);
    else if (f.name == "mic_level.dat")
      write_file(root + "audio/anna/mic_level.dat", f.content);
    else if (f.name == ".bex")
      write_file(root + "audio/anna/p/p.bex", f.content);
  }
  stopping([] { read_sound_info(); });
  stopping([] { read_mix_settings(); });
  stopping([] { read_preferences(); });
  stopping([] {
    std::string player, tag;
    read_player_state(&player, &tag);
  });
  stopping([] {
    int gain = 0;
    read_mic_level("anna", &gain);
  });
  stopping([] { read_player_list(); });
  stopping([&] {
    std::vector<std::string> names;
    read_take_list(root + "audio/anna/p/p.bex", &names);
  });
}

}  // namespace

std::vector<FUZZ_FILE> split_files(const uint8_t* data, size_t size) {
  std::vector<FUZZ_FILE> files;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  FUZZ_FILE* current = nullptr;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    // compare returns nonzero when fewer than three characters remain, so a short last line is
    // never a header. For example, "x\n== .bar\n1 2\n== .tch" gives ".bar" holding "1 2\n" and an
    // empty ".tch"; "x" is dropped.
    if (text.compare(at, 3, "== ") == 0) {
      files.push_back({text.substr(at + 3, (end == std::string::npos ? text.size() : end) - at - 3), ""});
      // push_back may move the vector's elements, but current is taken afresh after each push, so
      // it never points at a moved element.
      current = &files.back();
    } else if (current) {
      // Content lines keep their newline, while a header's name excludes it.
      current->content.append(text, at, next - at);
    }
    at = next;
  }
  return files;
}

std::string join_files(const std::vector<FUZZ_FILE>& files) {
  std::string text;
  for (const FUZZ_FILE& f : files) {
    text += "== " + f.name + "\n" + f.content;
    // A newline is added so the next header starts its own line. For example, content "1 2" is
    // written as "1 2\n", so splitting again gives back each name, and each content with a final
    // newline.
    if (!f.content.empty() && f.content.back() != '\n') text += "\n";
  }
  return text;
}

const std::vector<FUZZ_TARGET>& fuzz_targets() {
  // The function-local static is built on the first call and shared by every later one.
  static const std::vector<FUZZ_TARGET> targets = {
      {"midi", make_scratch, run_midi},
      {"piece", make_scratch, run_piece},
      {"parse", set_up_parse, run_parse},
      {"models", set_up_models, run_models},
      {"settings", make_scratch, run_settings},
      {"orchestra", set_up_orchestra, run_orchestra},
      {"training", set_up_training, run_training},
  };
  return targets;
}

const FUZZ_TARGET* find_fuzz_target(const std::string& name) {
  // The entries are searched by exact name; an unknown name gives nullptr.
  for (const FUZZ_TARGET& t : fuzz_targets())
    if (name == t.name) return &t;
  return nullptr;
}
