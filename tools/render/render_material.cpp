// render-material: test and demo material with exactly known note times.
//
//   render-material SCORE.mid --solo-track N [--accomp-tracks LIST] --out DIR
//       [--seed S] [--variation FRACTION] [--soundfont SF2] [--solo-program P]
//       [--accomp-program P] [--format ogg|flac|wav] [--solo-format ogg|flac|wav]
//       [--lead SECS]
//
// Writes into DIR:
//   orchestra.EXT         the accompaniment parts at the file's own tempo
//   orchestra-times.tsv   "score_seconds<TAB>audio_seconds" per accompaniment onset
//   solo.EXT              the solo part played through a seeded tempo curve
//   solo-truth.tsv        "pitch score_sec audio_sec" per solo note (tab-separated)
// All audio mono at 48 kHz. Parts are numbered as import-midi numbers them.
//
// Note times are exact: every note starts on a boundary of the synthesizer's
// 64-sample block, so it sounds at the very sample the times files name.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/import/audio_import.h"
#include "engine/import/midi_file.h"
#include "engine/import/piece_layout.h"
#include "tools/render/tempo_curve.h"

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 64;            // the synthesizer's internal block
constexpr double TAIL_SECS = 1.5;    // after the last note-off: release and reverb
constexpr double SOLO_LEGATO = 0.9;  // of a note's written length, so attacks stay clear
constexpr double MIN_GAP_SECS = 0.03;

struct Options {
  std::string midi, out, soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2", format = "flac",
                         solo_format;
  int solo = -1;
  std::vector<int> accomp;
  uint32_t seed = 1;
  double variation = 0;
  int solo_program = 40;    // violin
  int accomp_program = 48;  // string ensemble
  double lead_secs = 0.5;
};

struct NoteEvent {
  int64_t sample;
  bool on;
  int channel, pitch, velocity;
};

int64_t block_sample(double secs) {
  return static_cast<int64_t>(std::llround(secs * RATE / BLOCK)) * BLOCK;
}

[[noreturn]] void usage() {
  std::fprintf(
      stderr,
      "usage: render-material SCORE.mid --solo-track N [--accomp-tracks LIST] --out DIR\n"
      "         [--seed S] [--variation FRACTION] [--soundfont SF2] [--solo-program P]\n"
      "         [--accomp-program P] [--format ogg|flac|wav] [--solo-format ogg|flac|wav]\n"
      "         [--lead SECS]\n");
  std::exit(2);
}

Options parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      if (!o.midi.empty()) usage();
      o.midi = a;
      continue;
    }
    if (i + 1 >= argc) usage();
    std::string v = argv[++i];
    if (a == "--solo-track")
      o.solo = std::atoi(v.c_str());
    else if (a == "--accomp-tracks") {
      for (size_t p = 0; p <= v.size();) {
        size_t c = v.find(',', p);
        if (c == std::string::npos) c = v.size();
        o.accomp.push_back(std::atoi(v.substr(p, c - p).c_str()));
        p = c + 1;
      }
    } else if (a == "--out")
      o.out = v;
    else if (a == "--seed")
      o.seed = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
    else if (a == "--variation")
      o.variation = std::atof(v.c_str());
    else if (a == "--soundfont")
      o.soundfont = v;
    else if (a == "--solo-program")
      o.solo_program = std::atoi(v.c_str());
    else if (a == "--accomp-program")
      o.accomp_program = std::atoi(v.c_str());
    else if (a == "--format")
      o.format = v;
    else if (a == "--solo-format")
      o.solo_format = v;
    else if (a == "--lead")
      o.lead_secs = std::atof(v.c_str());
    else
      usage();
  }
  if (o.midi.empty() || o.out.empty() || o.solo < 0) usage();
  if (o.solo_format.empty()) o.solo_format = o.format;
  for (const std::string& f : {o.format, o.solo_format})
    if (f != "ogg" && f != "flac" && f != "wav") usage();
  return o;
}

// Plays the events through FluidSynth; each event lands on its block.
// `dry`: no reverb and short releases, as a close microphone hears a
// player who stops each note before the next.
std::vector<float> render(const std::string& soundfont, const std::vector<int>& programs,
                          std::vector<NoteEvent> events, bool dry) {
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", RATE);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setint(settings, "synth.reverb.active", dry ? 0 : 1);
  fluid_settings_setnum(settings, "synth.gain", 0.4);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED)
    stop_program("couldn't load the soundfont %s", soundfont.c_str());
  for (size_t ch = 0; ch < programs.size(); ++ch) {
    fluid_synth_program_change(synth, static_cast<int>(ch), programs[ch]);
    // In timecents, added to the soundfont's own: -3600 is an eighth.
    if (dry) fluid_synth_set_gen(synth, static_cast<int>(ch), GEN_VOLENVRELEASE, -3600);
  }

  std::stable_sort(events.begin(), events.end(), [](const NoteEvent& a, const NoteEvent& b) {
    return a.sample != b.sample ? a.sample < b.sample : (!a.on && b.on);  // offs first
  });
  int64_t end = (events.empty() ? 0 : events.back().sample) + block_sample(TAIL_SECS);
  std::vector<float> left(static_cast<size_t>(end)), right(static_cast<size_t>(end));
  int64_t done = 0;
  auto render_to = [&](int64_t sample) {
    while (done < sample) {
      int n = static_cast<int>(std::min<int64_t>(sample - done, 4096));
      fluid_synth_write_float(synth, n, left.data() + done, 0, 1, right.data() + done, 0, 1);
      done += n;
    }
  };
  for (const NoteEvent& e : events) {
    render_to(e.sample);
    if (e.on)
      fluid_synth_noteon(synth, e.channel, e.pitch, e.velocity);
    else
      fluid_synth_noteoff(synth, e.channel, e.pitch);
  }
  render_to(end);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);

  std::vector<float> mono(left.size());
  float peak = 0;
  for (size_t i = 0; i < mono.size(); ++i) {
    mono[i] = 0.5f * (left[i] + right[i]);
    peak = std::max(peak, std::fabs(mono[i]));
  }
  // A fixed headroom: the quietest and loudest renders stay comparable.
  if (peak > 0.9f)
    for (float& x : mono) x *= 0.9f / peak;
  return mono;
}

int channel_for(size_t index) {
  int ch = static_cast<int>(index) + 1;
  return ch >= 9 ? ch + 1 : ch;  // channel 10 (9 from 0) is the drum kit
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse_args(argc, argv);
  try {
    MIDI_FILE midi = read_midi_file(o.midi);
    PIECE_LAYOUT layout = lay_out_piece(midi, o.solo, o.accomp);  // checks the parts
    if (!make_folders(o.out)) stop_program("couldn't create %s", o.out.c_str());
    std::string dir = o.out.back() == '/' ? o.out : o.out + "/";

    // Audio starts `lead_secs` before the first note, whatever silence the
    // file has before it.
    double first_secs = 1e300;
    for (const MIDI_NOTE& n : midi.notes) {
      int part = midi_note_part(midi, n);
      if (part == layout.solo_part ||
          std::count(layout.accomp_parts.begin(), layout.accomp_parts.end(), part))
        first_secs = std::min(first_secs, midi_tick_seconds(midi, n.on_tick));
    }
    double score_end = midi_tick_seconds(midi, midi.end_tick) - first_secs;
    TEMPO_CURVE curve = make_tempo_curve(score_end + 1, o.seed, o.variation);

    std::vector<NoteEvent> orchestra, solo;
    std::vector<int> accomp_programs(1, o.accomp_program);  // channel 0 unused
    for (size_t i = 0; i < layout.accomp_parts.size(); ++i)
      accomp_programs.resize(static_cast<size_t>(channel_for(i)) + 1, o.accomp_program);

    FILE* times = std::fopen((dir + "orchestra-times.tsv").c_str(), "w");
    FILE* truth = std::fopen((dir + "solo-truth.tsv").c_str(), "w");
    if (!times || !truth) stop_program("couldn't write into %s", dir.c_str());
    std::fprintf(times, "score_seconds\taudio_seconds\n");
    std::fprintf(truth, "pitch\tscore_sec\taudio_sec\n");
    int64_t last_onset = -1;
    for (const MIDI_NOTE& n : midi.notes) {
      int part = midi_note_part(midi, n);
      double on = midi_tick_seconds(midi, n.on_tick);
      double off = midi_tick_seconds(midi, n.off_tick);
      if (part == layout.solo_part) {
        double a_on = o.lead_secs + curve_audio_secs(curve, on - first_secs);
        double a_off = o.lead_secs + curve_audio_secs(curve, off - first_secs);
        a_off = std::max(a_on + 0.05,
                         std::min(a_on + SOLO_LEGATO * (a_off - a_on), a_off - MIN_GAP_SECS));
        int64_t s_on = block_sample(a_on);
        solo.push_back({s_on, true, 0, n.pitch, n.velocity});
        solo.push_back({std::max(s_on + BLOCK, block_sample(a_off)), false, 0, n.pitch, 0});
        std::fprintf(truth, "%d\t%.6f\t%.6f\n", n.pitch, on, static_cast<double>(s_on) / RATE);
        continue;
      }
      auto it = std::find(layout.accomp_parts.begin(), layout.accomp_parts.end(), part);
      if (it == layout.accomp_parts.end()) continue;
      int ch = channel_for(static_cast<size_t>(it - layout.accomp_parts.begin()));
      int64_t s_on = block_sample(o.lead_secs + on - first_secs);
      orchestra.push_back({s_on, true, ch, n.pitch, n.velocity});
      orchestra.push_back({std::max(s_on + BLOCK, block_sample(o.lead_secs + off - first_secs)),
                           false, ch, n.pitch, 0});
      if (n.on_tick != last_onset)
        std::fprintf(times, "%.6f\t%.6f\n", on, static_cast<double>(s_on) / RATE);
      last_onset = n.on_tick;
    }
    bool ok = std::fclose(times) == 0;
    ok = std::fclose(truth) == 0 && ok;
    if (!ok) stop_program("couldn't write into %s", dir.c_str());

    std::vector<float> orchestra_audio = render(o.soundfont, accomp_programs, orchestra, false);
    write_audio_file(dir + "orchestra." + o.format, orchestra_audio, RATE);
    std::vector<float> solo_audio = render(o.soundfont, {o.solo_program}, solo, true);
    write_audio_file(dir + "solo." + o.solo_format, solo_audio, RATE);

    std::printf(
        "orchestra: %.2f s, %d notes; solo: %.2f s, %d notes, tempo varies by %.0f %% "
        "(seed %u)\n",
        orchestra_audio.size() / double(RATE), layout.num_accomp_notes,
        solo_audio.size() / double(RATE), layout.num_solo_notes, curve.variation * 100, o.seed);
    return 0;
  } catch (const Stop& stop) {
    std::fprintf(stderr, "%s\n", stop.what());
    return 1;
  }
}
