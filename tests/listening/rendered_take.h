// The rendered chorale of tests/fixtures/rendered as a take: its piece
// loaded with listening's load steps, its soloist at 8 kHz as the
// recording path reduces it, and the exact onset of each sounding note.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RenderedTake {
  std::vector<int16_t> solo;       // 8 kHz
  std::vector<int> notes;          // solo notes with a true onset
  std::vector<double> onset_secs;  // their true onsets
};

// Loads the piece into the score (after listening_setup) and hands its
// soloist to listening. Fails the calling test (ADD_FAILURE) when a file is
// missing.
RenderedTake load_rendered_take();

// The accompaniment's onsets in the rendering, seconds per accompaniment
// note of the score, from the piece's own parse (the soloist plays with it).
std::vector<float> rendered_accomp_secs();
