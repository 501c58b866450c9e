// Not real-time: runs when a piece's note lengths are set.
//
// How long the orchestra recording holds each solo note against the pace of
// the rest of the piece. Where its players stretched a fermata the soloist
// will too, so the follower should not expect the next note (above all the
// same pitch again) where the written length ends.
#pragma once

#include <vector>

// factor[i] for every solo note of the loaded piece: the note's span in the
// orchestra recording over its written length, divided by the median of
// that ratio over the piece, so that a note in the piece's own pace gets 1.
// 1 where the recording does not span the note, and everywhere when
// `orchestra_secs` (per accompaniment note, -1 where unknown) is empty.
void hold_factors(const std::vector<float>& orchestra_secs, float* factor);

// The same from the loaded piece's orchestra parse; 1 everywhere without one.
void piece_hold_factors(float* factor);
