// The kinds of graph states: what the soloist is doing in a token.
#pragma once

constexpr int KIND_NOTE = 0;     // the note is sounding (sustained)
constexpr int KIND_REST = 1;     // silence: a rest, or after a release
constexpr int KIND_ATTACK = 2;   // first token of a note entered from silence
constexpr int KIND_REARTIC = 4;  // first token of a note repeating the last one's pitches
constexpr int KIND_SLUR = 6;     // first token of a note entered from the last one's sound
constexpr int KIND_FALL = 9;     // the token after an entry, while the transient decays
constexpr int MAX_KIND = 12;     // numbers up to here are reserved
