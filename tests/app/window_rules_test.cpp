#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/practice.h"
#include "app/rehearsal.h"
#include "app/rehearsal_plot.h"
#include "app/settings_files.h"
#include "app/take_playback.h"
#include "engine/audio/audio_format.h"
#include "engine/audio/stereo_mix.h"
#include "engine/audio/wav_export.h"
#include "engine/core/paths.h"
#include "engine/performance/performance_state.h"
#include "engine/core/settings.h"
#include "engine/takes/take_state.h"
#include "app/window_rules.h"
#include "engine/score/rat.h"
#include "engine/score/writable_score.h"
#include "tests/support/test_support.h"

namespace {

// The score's solo part: twelve notes an eighth apart from position 0,
// every one sounding except the rest at index 5, marked every 10 frames
// from frame 10; a take of 200 frames; the range is the whole list.
struct Notes {
  SOLO_NOTE* notes = writable_score.solo;
  TAKE_VIEW view;
  Notes() {
    score_reset();
    writable_score.num_solo = 12;
    for (int i = 0; i < 12; ++i) {
      notes[i].wholerat = rat_make(i, 8);
      notes[i].sounding.num = i == 5 ? 0 : 1;
      notes[i].sounding.pitch[0] = 60 + i;
      notes[i].sounding.attacked[0] = 1;
      notes[i].frame = 10 * (i + 1);
    }
    view_reset_for_take(&view, 0, 11, 200);
  }
};

}  // namespace

TEST(WindowRules, SteppingStaysInTheRangeAndVisitsOnlyVisitedNotes) {
  Notes n;
  TAKE_VIEW& v = n.view;
  EXPECT_EQ(v.current, -1);
  EXPECT_FALSE(step_note(&v, -1));  // already before the first note
  EXPECT_TRUE(step_note(&v, 1));
  EXPECT_EQ(v.current, 0);
  // The rest at 5 is passed over unless rests are marked.
  v.current = 4;
  EXPECT_TRUE(step_note(&v, 1));
  EXPECT_EQ(v.current, 6);
  EXPECT_TRUE(step_note(&v, -1));
  EXPECT_EQ(v.current, 4);
  v.marker_mode = MARKERS_IN_REST;
  EXPECT_TRUE(step_note(&v, 1));
  EXPECT_EQ(v.current, 5);
  v.marker_mode = MARKERS_IN;

  // Ten notes forward near the end is refused, not shortened.
  v.current = 2;
  EXPECT_FALSE(step_note(&v, 10));
  EXPECT_EQ(v.current, 2);
  v.current = 1;
  EXPECT_TRUE(step_note(&v, 10));
  EXPECT_EQ(v.current, 11);
  EXPECT_FALSE(step_note(&v, 1));  // from the last note
  EXPECT_TRUE(step_note(&v, -10));
  EXPECT_EQ(v.current, 1);
  EXPECT_TRUE(step_note(&v, -10) == false && v.current == 1);

  // A range inside the notes bounds stepping on both sides.
  v.first = 3;
  v.last = 8;
  v.current = 8;
  EXPECT_FALSE(step_note(&v, 1));
  v.current = 3;
  EXPECT_TRUE(step_note(&v, -1));
  EXPECT_EQ(v.current, 2);  // the position before the range's first note
  EXPECT_FALSE(step_note(&v, -1));
}

TEST(WindowRules, TheIncrementVisitsOnlyItsMultiples) {
  Notes n;
  TAKE_VIEW& v = n.view;
  v.inc_num = 1;
  v.inc_den = 4;  // quarter notes: the even eighths
  std::vector<int> visited;
  while (step_note(&v, 1)) visited.push_back(v.current);
  EXPECT_EQ(visited, (std::vector<int>{0, 2, 4, 6, 8, 10}));
  // Every note past the last quarter is off the grid: the step is refused.
  EXPECT_EQ(v.current, 10);
  v.inc_num = 0;  // "Show All"
  EXPECT_TRUE(step_note(&v, 1));
  EXPECT_EQ(v.current, 11);
  EXPECT_EQ(increment_description(0, 1), "showing all notes");
  EXPECT_EQ(increment_description(3, 8), "showing multiples of 3/8");
}

TEST(WindowRules, MarkersMoveWithinTheTakeAndNeverPastAConfirmedNeighbour) {
  Notes n;
  TAKE_VIEW& v = n.view;
  n.notes[3].fixed = 1;  // frame 40
  n.notes[5].fixed = 1;  // frame 60
  struct Case {
    int note, by;
    bool moves;
  } cases[] = {
      {4, 1, true},      // 50 -> 51
      {4, 9, true},      // 59: still before the confirmed 60
      {4, 10, false},    // onto the confirmed later neighbour
      {4, -10, false},   // onto the confirmed earlier neighbour
      {6, -50, false},   // past the confirmed notes 5 and 3
      {7, 50, true},     // 80 -> 130: the later notes are not confirmed
      {0, -10, true},    // to frame 0
      {0, -11, false},   // before frame 0
      {11, 79, true},    // 120 -> 199, the last frame
      {11, 80, false},   // past it
      {-1, 1, false},    // before the first note nothing moves
  };
  for (const Case& c : cases) {
    Notes fresh;
    fresh.notes[3].fixed = 1;
    fresh.notes[5].fixed = 1;
    TAKE_VIEW& w = fresh.view;
    w.current = c.note;
    const int before = c.note >= 0 ? fresh.notes[c.note].frame : 0;
    int old_frame = -7;
    EXPECT_EQ(move_marker(&w, c.by, &old_frame), c.moves) << c.note << " by " << c.by;
    if (c.note < 0) continue;
    if (c.moves) {
      EXPECT_EQ(fresh.notes[c.note].frame, before + c.by);
      EXPECT_EQ(fresh.notes[c.note].fixed, 1);
      EXPECT_EQ(old_frame, before);
    } else {
      EXPECT_EQ(fresh.notes[c.note].frame, before);
    }
  }
  // A note outside the range is not moved.
  v.first = 2;
  v.current = 1;
  EXPECT_FALSE(move_marker(&v, 1));
  v.current = 4;
  ASSERT_TRUE(move_marker(&v, 2));
  EXPECT_TRUE(undo_mark(&v));
  EXPECT_EQ(n.notes[4].fixed, 0);
  EXPECT_EQ(n.notes[4].frame, 52);
}

TEST(WindowRules, EstimateFitsALineThroughTheEarlierMarkedNotes) {
  Notes n;
  TAKE_VIEW& v = n.view;
  for (int i = 0; i < score.num_solo; ++i) n.notes[i].frame = 0;
  v.current = 4;
  EXPECT_FALSE(estimate_marker(&v));  // no earlier marked note
  n.notes[1].frame = 30;
  EXPECT_FALSE(estimate_marker(&v));  // one is not enough
  // Eighths every 12 frames from frame 18 at note 1; a rest's frame is ignored.
  n.notes[2].frame = 42;
  n.notes[3].frame = 54;
  n.notes[1].frame = 30;
  EXPECT_TRUE(estimate_marker(&v));
  EXPECT_EQ(n.notes[4].frame, 66);
  EXPECT_EQ(n.notes[4].fixed, 1);
  v.current = 6;
  n.notes[5].frame = 150;  // the rest: not visited, not used
  EXPECT_TRUE(estimate_marker(&v));
  EXPECT_EQ(n.notes[6].frame, 90);
}

TEST(WindowRules, KeysDriveTheView) {
  Notes n;
  TAKE_VIEW& v = n.view;
  for (int i = 0; i < 200; ++i) apply_key(&v, '+', false);
  EXPECT_EQ(v.listen_window, LISTEN_WINDOW_MAX);
  for (int i = 0; i < 200; ++i) apply_key(&v, '-', false);
  EXPECT_EQ(v.listen_window, LISTEN_WINDOW_MIN);

  EXPECT_EQ(apply_key(&v, 'f', false), KEY_REDRAW);
  EXPECT_EQ(apply_key(&v, 'F', false), KEY_REDRAW);
  EXPECT_EQ(v.current, 10);
  EXPECT_EQ(apply_key(&v, 'F', false), KEY_IGNORED);
  EXPECT_EQ(apply_key(&v, 'R', false), KEY_REDRAW);
  EXPECT_EQ(n.notes[10].frame, 160);
  EXPECT_EQ(apply_key(&v, 'l', false), KEY_REDRAW);
  EXPECT_EQ(n.notes[10].frame, 159);
  EXPECT_EQ(apply_key(&v, 'p', false), KEY_PLAY);
  EXPECT_EQ(play_start_frame(v), 159);

  v.playing = true;
  EXPECT_EQ(apply_key(&v, 'f', false), KEY_IGNORED);
  EXPECT_EQ(apply_key(&v, 'w', false), KEY_PAUSE);
  v.playing = false;

  // Ctrl+E ends the range at the current note.
  v.current = 7;
  EXPECT_EQ(apply_key(&v, 'e', true), KEY_REDRAW);
  EXPECT_EQ(v.last, 7);
  EXPECT_EQ(apply_key(&v, 'f', false), KEY_IGNORED);

  // Any key during a performance stops it and does nothing else.
  v.performing = true;
  EXPECT_EQ(apply_key(&v, 'f', false), KEY_STOP_PERFORMANCE);
  EXPECT_EQ(apply_key(&v, 'Z', false), KEY_STOP_PERFORMANCE);
  EXPECT_EQ(v.current, 7);
}

TEST(WindowRules, WhereThePlaybackStopped) {
  Notes n;
  EXPECT_EQ(note_at_frame(n.view, 5), -1);
  EXPECT_EQ(note_at_frame(n.view, 45), 3);
  EXPECT_EQ(note_at_frame(n.view, 1000), 11);
}

TEST(WindowRules, EachMixKeepsItsOwnSettings) {
  TempDataRoot data;
  read_mix_settings();
  Notes n;
  TAKE_VIEW& v = n.view;
  struct Case {
    bool live, ensemble;
    int markers;
    MIX_KIND kind;
    bool balance;
  } cases[] = {
      {true, true, MARKERS_IN, MIX_ACCOMP_ACCOMP, false},
      {false, true, MARKERS_OUT, MIX_SOLO_ACCOMP, true},
      {false, false, MARKERS_IN_REST, MIX_SOLO_MARKERS, true},
      {false, false, MARKERS_OUT, MIX_SOLO_SOLO, false},
  };
  for (const Case& c : cases) {
    v.live_mode = c.live;
    v.ensemble = c.ensemble;
    v.marker_mode = c.markers;
    EXPECT_EQ(mix_kind(v), c.kind);
    EXPECT_EQ(mix_balance_enabled(c.kind), c.balance);
  }
  EXPECT_EQ(mix_description(MIX_SOLO_MARKERS), "Output Mix of solo/note markers");

  set_mix_balance(MIX_SOLO_ACCOMP, 30);
  set_mix_pan(MIX_SOLO_ACCOMP, 100);
  set_mix_volume(MIX_SOLO_ACCOMP, 100);  // as loud as the file can keep
  set_mix_volume(MIX_SOLO_SOLO, 0);      // as soft
  EXPECT_FLOAT_EQ(settings.mix[MIX_SOLO_ACCOMP].balance, 0.3f);
  EXPECT_FLOAT_EQ(settings.mix[MIX_SOLO_ACCOMP].pan, 1.0f);
  EXPECT_FLOAT_EQ(settings.mix[MIX_SOLO_MARKERS].balance, 0.5f);  // untouched
  // What the sliders set survives the settings file.
  ASSERT_TRUE(write_mix_settings());
  const MIX_MODE accomp = settings.mix[MIX_SOLO_ACCOMP], solo = settings.mix[MIX_SOLO_SOLO];
  read_mix_settings();
  EXPECT_FLOAT_EQ(settings.mix[MIX_SOLO_ACCOMP].volume, accomp.volume);
  EXPECT_FLOAT_EQ(settings.mix[MIX_SOLO_SOLO].volume, solo.volume);
  EXPECT_EQ(mix_volume_position(MIX_SOLO_ACCOMP), MIX_VOLUME_MAX_POSITION);
  EXPECT_EQ(mix_balance_position(MIX_SOLO_ACCOMP), 30);
}

TEST(WindowRules, ModesAndStatus) {
  Notes n;
  TAKE_VIEW& v = n.view;
  EXPECT_TRUE(can_enter_navigate(v));
  EXPECT_TRUE(can_enter_live(v, true));
  EXPECT_FALSE(can_enter_live(v, false));
  v.playing = true;
  EXPECT_FALSE(can_enter_live(v, true));
  v.playing = false;
  v.performing = true;
  EXPECT_FALSE(can_enter_navigate(v));
  v.performing = false;
  TAKE_VIEW none;
  EXPECT_FALSE(can_enter_navigate(none));

  v.current = 2;
  n.notes[2].fixed = 1;
  EXPECT_EQ(marker_colour_bits(v, 2), 2 | 1);
  EXPECT_EQ(marker_colour_bits(v, 3), 4);
  n.notes[2].frame = 0;
  EXPECT_EQ(status_frame(v), "unknown");
  EXPECT_NE(status_line(v).find(" note(s) D4 at pos "), std::string::npos) << status_line(v);
}

// Positions as a musician counts them: a pickup as the end of a bar, a bar
// counted in its meter's beat (a dotted quarter in 6/8, halves in 2/2),
// never in the engine's tracking beat (eighths in a slow 4/4), a repeat's
// second pass primed.
TEST(WindowRules, PositionsReadAsBarAndBeat) {
  score_reset();
  MEASURE* m = writable_score.measure;
  writable_score.num_measures = 5;
  m[1] = {rat_make(1, 4), RAT{3, 4}, {0, 0}, 0, 1, 1};          // 3/4 after a quarter pickup
  m[2] = {rat_make(1, 1), RAT{6, 8}, rat_make(1, 8), 0, 2, 1};  // 6/8
  m[3] = {rat_make(7, 4), RAT{6, 8}, rat_make(1, 4), 0, 2, 2};  // bar 2 again
  m[4] = {rat_make(10, 4), RAT{4, 4}, rat_make(1, 8), 0, 3, 1};  // slow 4/4, tracked in eighths
  m[5] = {rat_make(14, 4), RAT{2, 2}, rat_make(1, 4), 0, 4, 1};  // alla breve
  m[6] = {rat_make(18, 4), rat_make(0, 1), {0, 0}, 0, 5, 1};
  const struct {
    RAT pos;
    const char* text;
  } cases[] = {
      {rat_make(0, 1), "pickup, beat 3"},
      {rat_make(1, 8), "pickup, beat 3 + 1/2"},
      {rat_make(1, 4), "bar 1, beat 1"},
      {rat_make(3, 4), "bar 1, beat 3"},
      {rat_make(11, 8), "bar 2, beat 2"},
      {rat_make(9, 8), "bar 2, beat 1 + 1/3"},
      {rat_make(29, 16), "bar 2', beat 1 + 1/6"},
      {rat_make(13, 4), "bar 3, beat 4"},
      {rat_make(27, 8), "bar 3, beat 4 + 1/2"},
      {rat_make(16, 4), "bar 4, beat 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(bar_beat_text(c.pos), c.text) << c.text;
}

// A count-in is a bar of the entry's meter and then the beats of the
// entry's bar before it, each bar's first beat accented; at a chosen
// tempo, or the piece's slowed by the practice tempo.
TEST(Practice, CountInLeadsToTheEntry) {
  score_reset();
  MEASURE* m = writable_score.measure;
  writable_score.num_measures = 2;
  m[1] = {rat_make(1, 4), RAT{4, 4}, rat_make(1, 8), 0, 1, 1};  // 4/4 after a quarter pickup
  m[2] = {rat_make(5, 4), RAT{6, 8}, rat_make(1, 8), 0, 2, 1};  // 6/8
  m[3] = {rat_make(2, 1), rat_make(0, 1), {0, 0}, 0, 3, 1};
  PRACTICE aids;
  EXPECT_EQ(count_in_plan(rat_make(1, 4), aids).beats, 0);  // off
  aids.count_in = true;
  aids.count_in_bpm = 120;
  const struct {
    RAT entry;
    int beats;
    uint32_t accents;
  } cases[] = {
      {rat_make(1, 4), 4, 1u},                     // bar 1, beat 1: 1 2 3 4
      {rat_make(0, 1), 7, 1u | 1u << 4},           // the pickup, beat 4: 1 2 3 4 1 2 3
      {rat_make(3, 4), 6, 1u | 1u << 4},           // bar 1, beat 3 + 0: 1 2 3 4 1 2
      {rat_make(5, 4), 2, 1u},                     // 6/8 counted in two
      {rat_make(13, 8), 3, 1u | 1u << 2},          // 6/8, beat 2
  };
  for (const auto& c : cases) {
    const COUNT_IN_PLAN plan = count_in_plan(c.entry, aids);
    EXPECT_EQ(plan.beats, c.beats) << bar_beat_text(c.entry);
    EXPECT_EQ(plan.accents, c.accents) << bar_beat_text(c.entry);
    EXPECT_DOUBLE_EQ(plan.beat_secs, 0.5);
  }
  // The piece's tempo (a whole note in 2 s: a dotted quarter in 0.75 s),
  // and at 50 % a beat twice as long.
  writable_score.num_tempo = 1;
  writable_score.tempo[0].wholerat = rat_make(0, 1);
  writable_score.tempo[0].meastime = 2;
  aids.count_in_bpm = 0;
  EXPECT_NEAR(count_in_plan(rat_make(5, 4), aids).beat_secs, 0.75, 1e-6);
  aids.tempo_percent = 50;
  EXPECT_NEAR(count_in_plan(rat_make(5, 4), aids).beat_secs, 1.5, 1e-6);
}

TEST(RehearsalPlot, TempoCurveSpansAQuarterAtLeast) {
  // Eighths and a half note at quarter = 120 (a quarter every 0.5 s), then
  // quarters at 60.
  std::vector<std::pair<double, double>> onsets = {
      {0.0, 0.0}, {0.125, 0.25}, {0.25, 0.5}, {0.375, 0.75}, {0.5, 1.0}, {1.0, 2.0},
      {1.25, 3.0}, {1.5, 4.0}};
  const std::vector<TEMPO_POINT> curve = tempo_curve(onsets);
  ASSERT_EQ(curve.size(), 6u);  // the first eighth spans too little
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(curve[i].bpm, 120, 1e-9) << curve[i].pos;
  EXPECT_NEAR(curve[4].bpm, 60, 1e-9);
  EXPECT_NEAR(curve[5].bpm, 60, 1e-9);
  EXPECT_TRUE(tempo_curve({{0, 0}, {0.5, 0}}).empty());  // no time between: no tempo
}

TEST(WindowPlayback, MarkersSoundAtTheirOnsetsInTheMarkerMix) {
  TempDataRoot data;
  read_mix_settings();
  ASSERT_TRUE(select_player_piece("ann", "tone"));
  ASSERT_TRUE(select_take("tone.000"));
  make_folders(take_folder());
  // One second of a constant soloist at 48 kHz.
  std::string samples(2 * 48000, '\0');
  for (size_t i = 0; i < samples.size(); i += 2) samples[i + 1] = 0x10;  // 4096
  write_text(take_file("48k"), samples);

  Notes n;
  n.view.num_frames = 31;
  n.notes[0].frame = 2;  // sample 3072
  n.notes[1].frame = 5;  // sample 7680
  std::vector<float> left(48000), right(48000);
  struct Case {
    int markers;
    bool marked;
  } cases[] = {{MARKERS_IN, true}, {MARKERS_OUT, false}};
  for (const Case& c : cases) {
    n.view.marker_mode = c.markers;
    ASSERT_TRUE(window_playback_open(n.view, 0));
    EXPECT_EQ(window_playback_render(left.data(), right.data(), 48000), 48000);
    const float quiet = left[100];
    EXPECT_GT(quiet, 0);
    EXPECT_FLOAT_EQ(left[3071], quiet);
    EXPECT_EQ(left[3073] != quiet, c.marked);
    EXPECT_EQ(left[7681] != quiet, c.marked);
    EXPECT_FLOAT_EQ(left[7000], quiet);  // the click is over before the next
    EXPECT_FLOAT_EQ(left[3073], right[3073]);  // in the middle
  }
  // From a note on: the first sample is that frame's.
  n.view.current = 1;
  ASSERT_TRUE(window_playback_open(n.view, play_start_frame(n.view)));
  EXPECT_EQ(window_playback_frame(), 5);
  EXPECT_EQ(window_playback_render(left.data(), right.data(), 48000), 48000 - 7680);
  EXPECT_EQ(window_playback_render(left.data(), right.data(), 10), 0);
}

// A take played from the window sounds as its export: the same mix and the
// same levelling, sample for sample; the soloist alone is levelled by its
// own peak, and the Mix panel's volume still turns playback down.
TEST(WindowPlayback, ATakeSoundsAsItsExport) {
  TempDataRoot data;
  read_mix_settings();
  ASSERT_TRUE(select_player_piece("ann", "tone"));
  ASSERT_TRUE(select_take("tone.000"));
  make_folders(take_folder());
  // A second of a quiet soloist and a quieter orchestra, as takes are recorded.
  std::vector<int16_t> solo(48000), orchestra(48000);
  for (size_t i = 0; i < solo.size(); ++i) {
    solo[i] = static_cast<int16_t>(2000 * std::sin(2 * M_PI * 440 * i / 48000));
    orchestra[i] = static_cast<int16_t>(-1500 * std::sin(2 * M_PI * 110 * i / 48000));
  }
  const auto bytes = [](const std::vector<int16_t>& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
  };
  write_text(take_file("48k"), bytes(solo));
  write_text(take_file("48o"), bytes(orchestra));
  const std::string wav = data.root() + "tone.wav";
  double gain_db = 0;
  ASSERT_TRUE(export_take_wav(take_folder(), take.name, wav, settings.mix[MIX_SOLO_ACCOMP], nullptr, nullptr,
                              &gain_db));
  EXPECT_GT(gain_db, 10);  // a quiet take: levelled up
  const std::string written = read_text(wav).substr(44);
  std::vector<int16_t> exported(written.size() / 2);
  std::memcpy(exported.data(), written.data(), written.size());

  Notes n;
  n.view.num_frames = 31;
  n.view.marker_mode = MARKERS_OUT;
  n.view.ensemble = true;
  std::vector<float> left(48000), right(48000);
  ASSERT_TRUE(window_playback_open(n.view, 0));
  window_playback_render(left.data(), right.data(), 48000);
  ASSERT_GT(exported.size(), 90000u);  // the export keeps whole frames
  for (size_t i = 0; i < exported.size() / 2; i += 7) {
    ASSERT_NEAR(float_to_sample(left[i]), exported[2 * i], 1) << i;
    ASSERT_NEAR(float_to_sample(right[i]), exported[2 * i + 1], 1) << i;
  }

  const float top = 32767.0f / 65536 * static_cast<float>(std::pow(10.0, EXPORT_PEAK_DBFS / 20));
  n.view.ensemble = false;
  for (const float volume : {1.0f, 0.5f}) {
    settings.mix[MIX_SOLO_SOLO].volume = volume;
    ASSERT_TRUE(window_playback_open(n.view, 0));
    window_playback_render(left.data(), right.data(), 48000);
    float peak = 0;
    for (const float v : left) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, volume * top, 1e-3) << volume;
  }
  settings.mix[MIX_SOLO_SOLO].volume = 1;
}

// The orchestra heard in a rehearsal: its loudest sample, through the live
// mix at unit volume, lands on the live peak whatever the mix's placing;
// a silent recording, or one held only as spectra, is left alone.
TEST(LiveLevel, TheOrchestrasLoudestSampleReachesTheLivePeak) {
  ORCHESTRA_AUDIO orchestra;
  orchestra.samples = {100, -3000, 2500, 0};
  const float target = 32767.0f / 65536 * static_cast<float>(std::pow(10.0, LIVE_PEAK_DBFS / 20));
  for (const MIX_MODE mix : {MIX_MODE{}, MIX_MODE{0.5f, 0.5f, 0.5f}, MIX_MODE{1, 0.8f, 1}}) {
    const float gain = live_output_gain(orchestra, mix);
    MIX_MODE unit = mix;
    unit.volume = 1;
    const STEREO loudest = stereo_mix(gain * sample_to_float(-3000), gain * sample_to_float(-3000), unit);
    EXPECT_NEAR(std::max(std::fabs(loudest.left), std::fabs(loudest.right)), target, 1e-5) << mix.balance;
  }
  orchestra.samples.assign(4, 0);
  EXPECT_EQ(live_output_gain(orchestra, MIX_MODE{}), 1.0f);
  orchestra.samples.clear();
  orchestra.form = ORCHESTRA_VCODE;
  EXPECT_EQ(live_output_gain(orchestra, MIX_MODE{}), 1.0f);
}

// A looped range goes on only after a pass that ran to its end, was kept
// and aligned, and until the passes asked for are done.
TEST(Practice, ALoopGoesOnOnlyAfterAWholeAlignedPass) {
  PERFORMANCE_END whole;
  whole.kept = whole.aligned = true;
  PERFORMANCE_END stopped = whole, failed = whole, unaligned = whole;
  stopped.interrupted = STOPPED_BY_USER;
  failed.interrupted = DEVICE_PROBLEM;
  unaligned.aligned = false;
  const PRACTICE once;
  PRACTICE looped;
  looped.loop = true;
  PRACTICE three = looped;
  three.passes = 3;
  const struct {
    const PRACTICE& aids;
    int pass;
    const PERFORMANCE_END& ended;
    bool again;
  } cases[] = {
      {once, 1, whole, false},  {looped, 1, whole, true},      {looped, 40, whole, true},
      {looped, 1, stopped, false},    {looped, 1, failed, false},    {looped, 1, unaligned, false},
      {three, 2, whole, true},        {three, 3, whole, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loop_goes_on(c.aids, c.pass, c.ended), c.again)
        << c.pass << " " << c.ended.interrupted << " " << c.ended.aligned << " " << c.aids.passes;
}
