// What follows a live take, on the background worker: the take's files and
// its offline alignment to the score.
#pragma once

// The background worker's job: writes ".raw", ".ork", ".times" and ".atm"
// from the online detections, then aligns the take and writes ".times" and
// ".atm" again from the alignment. 1 when the take was aligned.
int align_after_take();
