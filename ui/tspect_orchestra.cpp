// Main > Orchestra Note Times: the loaded piece's orchestra onsets
// corrected by hand, saved as a job that rewrites the piece.
#include "app/orchestra_times.h"
#include "app/players.h"
#include "engine/prediction/timing_ops.h"
#include "engine/takes/take_state.h"
#include "ui/dialogs/torchestratimes.h"
#include "ui/dialogs/tprogress.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

void TSpect::OrchestraTimesClick() {
  if (busy || view.playing || selection().tag.empty()) return;
  if (!orchestra_present()) {
    show_message("The piece " + QString::fromStdString(selection().tag) +
                 " has no orchestra recording: its note times are made when one is added with it");
    return;
  }
  if (!forms.OrchestraTimes->Open()) return;
  forms.OrchestraTimes->exec();
}

bool TSpect::SaveOrchestraTimes(const ORCHESTRA_TIMES& times, QString* report) {
  if (busy || view.playing) return false;
  const std::string shown_tag = selection().tag;
  const QString shown_take = take_loaded() ? QString(take.name) : QString();
  ORCHESTRA_TIMES_SAVED saved;
  std::atomic<float> progress{0};
  const bool ok = run_job(
      [&times, &saved, &progress] {
        saved = save_orchestra_times(times, &progress);
        return saved.failure.empty() ? 1 : 0;
      },
      "Saving the orchestra's note times and learning its timing ...", &progress);
  // The job rebuilt the timing model from the orchestra alone: the piece
  // is loaded again with the player's own.
  choose_piece(shown_tag);
  if (load_selected_piece()) PieceReloaded(shown_take);
  else ShowNoTake();
  if (!ok) {
    *report = QString::fromStdString(saved.failure.empty() ? "The orchestra's note times were not saved"
                                                           : saved.failure);
    return false;
  }
  auto onsets = [](int n) { return QString(n == 1 ? "1 onset" : "%1 onsets").arg(n); };
  *report = QString("Saved: %1 placed by hand, %2 moved now; the orchestra's timing learnt again (%3)")
                .arg(onsets(saved.onsets_by_hand), onsets(saved.onsets_moved),
                     QString::fromStdString(saved.timing_model));
  return true;
}
