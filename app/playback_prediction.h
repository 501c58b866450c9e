// Joins playback rate control and prediction for a performance: played
// accompaniment notes go into the timing model, and each new target time
// comes back as a rate. Rate control's reset clears its side, so a
// performance connects after resetting.
#pragma once

void connect_prediction_to_playback();
