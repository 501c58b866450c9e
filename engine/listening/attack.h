// Real-time: refine_attack_secs allocates nothing, takes no lock, touches no
// disk.
//
// Where a note's attack is heard, for the alignment and for the follower
// (which sees only what has been heard so far). The token grid puts an
// onset where the note's states begin, and on a soft bow attack that is
// well before the pitch speaks (the placed onsets leaned early against the
// corpus's hand-corrected onsets, not late). At a hop of 4 ms the onset
// moves to where the note's own pitch comes within ATTACK_SPEAKS_DB of the
// strength it reaches just after; never earlier than the grid put it.
#pragma once

constexpr double ATTACK_LOOK_BEFORE_SECS = 0.032;  // where the rise may start, before the grid's onset
constexpr double ATTACK_LOOK_AFTER_SECS = 0.12;    // how far on the pitch is looked for
constexpr double ATTACK_SPEAKS_DB = 10;
constexpr double ATTACK_MIN_RISE_DB = 6;  // less is no attack to place: the onset stays
constexpr int ATTACK_HOP_SAMPLES = 32;
constexpr int ATTACK_HARMONICS = 4;

// The onset of a note of `pitch` that follows one of `previous_pitch`
// (REST_PITCH for none), placed at `onset_secs` on the solo signal of the
// current listening signals; at most `latest_secs`. Harmonics the previous
// pitch shares are not listened to: they sound on through the change. A
// rest, or a pitch that does not rise, keeps `onset_secs`.
double refine_attack_secs(double onset_secs, double latest_secs, int pitch, int previous_pitch);
