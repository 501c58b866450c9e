// Accompaniment directives (a prescribed tempo, a ritardando) attach to
// the accompaniment note at their time. Prediction makes no prior of them
// yet, so attaching only checks that each lands on a note.
#include <algorithm>
#include <cmath>

#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"

int attach_directives() {
  std::stable_sort(writable_score.dir, writable_score.dir + score.num_dirs,
                   [](const ACCOMP_DIR& a, const ACCOMP_DIR& b) { return a.time < b.time; });
  int a = 0;
  for (int d = 0; d < score.num_dirs; ++d) {
    const ACCOMP_DIR& dir = score.dir[d];
    while (a < score.num_accomp && std::fabs(score.accomp[a].time - dir.time) > 0.0001f) ++a;
    if (a == score.num_accomp)
      return load_failed("directive %s at %d/%d matches no accompaniment note", dir.name,
                         dir.wholerat.num, dir.wholerat.den);
  }
  return 1;
}
