// The settings the engine reads while it works: sample rates, the output
// mix, tuning and audio options. The app reads and writes their files
// ("sound_info.dat", "parms.mix", "preferences"); the engine only reads
// these values, except that a take under analysis is heard as it was
// recorded (HeardAsRecorded, engine/takes/take_files.h).
#pragma once

constexpr int NUM_MIX_MODES = 4;

// In mode order: "accomp/accomp", "solo/accomp", "solo/note markers",
// "solo/solo".
extern const char* const mix_mode_names[NUM_MIX_MODES];

struct MIX_MODE {
  // A gain: 1 plays the soloist and the orchestra as recorded (what the
  // export and playback start from); "parms.mix" holds > 0 and < 2.
  float volume = 1.0f;
  float balance = 0.5f;  // 0 to 1, between the two channels
  float pan = 0.5f;      // 0 to 1
};

struct SETTINGS {
  float input_sr = 48000;   // the sound card's measured rates, Hz
  float output_sr = 48000;
  // The soloist against the orchestra (playback, export) places them apart,
  // the soloist left of the orchestra, as a musician hears a stage.
  MIX_MODE mix[NUM_MIX_MODES] = {{}, {1.0f, 0.5f, 0.75f}, {}, {}};
  float tuning = 440.0f;    // the A above middle C, Hz: > 420 and < 470
  int accomp_on_speakers = 1;  // 1 speakers, 0 headphones
  int rate_48k = 1;            // 1 for 48 kHz, 0 for 8 kHz
  int delay_secs = 0;          // before a performance begins: 0 to 19
  int pluck_marker = 0;        // note-marker sound: 1 pluck, 0 the other
  float mic_level = 1.0f;      // > 0 and at most 1
  int audio_intro = 1;         // play the opening clip at start-up
};

extern SETTINGS settings;
