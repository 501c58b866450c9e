// The opening clip played by the set-up dialog: decoded once from the
// installation's "opening_clip.ogg" into "opening_clip.wav" in the data
// root, then played from there.
#pragma once

#include <string>

// The clip's WAV, made first when the data root has none. Empty (after
// "Couldn't find Ogg Vorbis data") when it cannot be made.
std::string prepare_opening_clip();
