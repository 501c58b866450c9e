// Listening's start-up: the fixed tables and pools every follower needs
// before a piece is loaded.
#pragma once

// Window and FFT plan, pitch table, state pool, the registered features
// with one-leaf trees, the rest template and the background preset.
void init_listening();
