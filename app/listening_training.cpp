/*
 * Trains the selected player's instrument's listening models, as a background job, on the checked
 * takes listed for the loaded piece. It writes a list file, "train_info" in the data root, naming
 * each take's audio with the loaded take's tag as its score. It then fills a TRAINING_REQUEST that
 * starts from the installed quant and distribution files and writes under train/<instrument>/.
 * Progress from the trainer's callback goes straight into the caller's atomic.
 */
#include "app/listening_training.h"

#include <cstdio>
#include <vector>

#include "app/players.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/core/take_lists.h"
#include "engine/listening/feature_training.h"
#include "engine/listening/length_examples.h"
#include "engine/takes/take_state.h"

int listening_training_job(std::atomic<float>* progress, std::string* outcome) {
  *progress = 0;
  std::vector<std::string> takes;
  // An empty path, an unreadable list and a list with no takes all give the same message.
  if (length_examples_path().empty() || !read_take_list(length_examples_path(), &takes) || takes.empty()) {
    *outcome = "There are no checked takes of this piece to train on: save a take with \"Alignment is correct\".";
    return 0;
  }
  const SELECTION& chosen = selection();
  // The selection's own instrument is used when set, else the one listed for the player.
  const std::string instrument = chosen.instrument.empty() ? listed_instrument(chosen.player) : chosen.instrument;
  const std::string list = data_root() + "train_info";
  {
    // The braces end the AtomicFile's life once it is committed, before training begins.
    AtomicFile out;
    if (!out.open(list)) {
      *outcome = "Couldn't write " + list;
      return 0;
    }
    // At most MAX_TRAINING_TAKES takes go into the list, the first ones in the list's order, and
    // the count line gives that capped number.
    std::fprintf(out.file(), "num files = %zu\n", std::min<size_t>(takes.size(), MAX_TRAINING_TAKES));
    for (size_t i = 0; i < takes.size() && i < MAX_TRAINING_TAKES; ++i)
      std::fprintf(out.file(), "score = %s\naudio data = %s\n", take.tag, takes[i].c_str());
    if (!out.commit()) {
      *outcome = "Couldn't write " + list;
      return 0;
    }
  }
  TRAINING_REQUEST request;
  request.list_path = list;
  request.player = chosen.player;
  request.out_dir = data_root() + "train/" + instrument + "/";
  request.option = "initialize";
  request.quant_path = install_train_dir() + instrument + "/quant.dat";
  request.dist_path = install_train_dir() + instrument + "/distribution.dat";
  // p.done is copied to the bar unscaled, as the share of the training done.
  request.progress = [progress](const TRAINING_PROGRESS& p) { *progress = static_cast<float>(p.done); };
  try {
    if (!make_folders(request.out_dir)) {
      *outcome = "Couldn't make " + request.out_dir;
      return 0;
    }
    train_observation_model(request);
  } catch (const Stop& stop) {
    *outcome = std::string("The listening training stopped: ") + stop.what();
    return 0;
  }
  *progress = 1;
  *outcome = "The " + instrument + " listening models trained on " + std::to_string(takes.size()) +
            " checked take" + (takes.size() == 1 ? "" : "s") + " are in " + request.out_dir;
  return 1;
}
