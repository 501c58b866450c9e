// tembrook-cli piece-info: loads a piece and shows what the loader made of
// it: measures, tempi, note counts, cues, exchange points and gates; with
// --onsets every accompaniment onset's time in the score file and in the
// orchestra recording.
#include <cstdio>
#include <string>

#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/measure/true_onsets.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"

namespace {

// The title is the first line of the piece's ".nam" text. A missing or empty first line shows "(no
// title)".
std::string title_of(const std::string& folder, const std::string& tag) {
  std::istringstream in = text_stream(folder + tag + ".nam");
  std::string title;
  if (!std::getline(in, title) || title.empty()) return "(no title)";
  return title;
}

// Reads the score the loader has filled in; only run after a successful load_piece_saying_why.
void print_marks() {
  std::string cues;
  for (int s = 0; s < score.num_solo; ++s) {
    if (!score.solo[s].cue) continue;
    cues += " " + std::string(pos_string(score.solo[s].wholerat).c_str());
    // A cue of 2 is marked as the accompaniment's; any other non-zero cue is listed as a plain
    // position.
    if (score.solo[s].cue == 2) cues += " (accompaniment)";
  }
  std::printf("cues:%s\n", cues.empty() ? " none" : cues.c_str());

  std::string points;
  // Exchange points come from both lists: a solo note's point hands over to the soloist, an
  // accompaniment note's to the accompaniment.
  for (int s = 0; s < score.num_solo; ++s)
    if (score.solo[s].xchg)
      points += " " + std::string(pos_string(score.solo[s].wholerat).c_str()) + " to soloist";
  for (int a = 0; a < score.num_accomp; ++a)
    if (score.accomp[a].xchg)
      points +=
          " " + std::string(pos_string(score.accomp[a].wholerat).c_str()) + " to accompaniment";
  std::printf("exchange points:%s\n", points.empty() ? " none" : points.c_str());

  int accomp_gates = 0;
  // A gate of -1 or lower means no gate. Otherwise it indexes the note waited for, so a solo
  // note's gate names an accompaniment note.
  for (int a = 0; a < score.num_accomp; ++a) accomp_gates += score.accomp[a].gate >= 0;
  int solo_gates = 0;
  for (int s = 0; s < score.num_solo; ++s) solo_gates += score.solo[s].gate >= 0;
  std::printf(
      "gates: %d accompaniment notes wait for the soloist, %d solo notes wait for the "
      "accompaniment\n",
      accomp_gates, solo_gates);
  for (int s = 0; s < score.num_solo; ++s)
    if (score.solo[s].gate >= 0)
      std::printf("  solo %s waits for %s\n", pos_string(score.solo[s].wholerat).c_str(),
                  score.accomp[score.solo[s].gate].name);
}

// The columns a note times file takes first (score_seconds, then where the
// onset sounds in the recording), so that `cut -f1,2` of the list is one.
void print_onsets() {
  // Recording times are only shown when the orchestra parse reads back as 1.
  const bool parsed = read_orchestra_parse(score.full_path) == 1;
  // The lead-in is needed to turn a score position into seconds of the score file.
  const double lead_in = read_lead_in_secs(score.full_path);
  std::printf("accompaniment onsets: %d (the score file's seconds at its own tempo; %s)\n", score.num_accomp,
              parsed ? "where the orchestra's parse puts them in the recording"
                     : "no orchestra parse, so no times in a recording");
  std::printf("score_seconds\trecording_seconds\tposition\tplaced\n");
  for (int a = 0; a < score.num_accomp; ++a) {
    const ACCOMP_NOTE& n = score.accomp[a];
    // Without a parse the recording column keeps "-", so every row still has four columns.
    char recording[32] = "-";
    if (parsed) std::snprintf(recording, sizeof recording, "%.3f", n.orchestra_time);
    std::printf("%.3f\t%s\t%s\t%s\n", position_score_secs(n.wholerat, lead_in), recording,
                pos_string(n.wholerat).c_str(), parsed && n.orchestra_flag == 1 ? "by hand" : "");
  }
}

}  // namespace

int cmd_piece_info(const std::vector<std::string>& words) {
  Args args(words, {"onsets"});
  if (const std::string why = args.problem(1, 1, {"player", "onsets"}); !why.empty())
    return usage_error("piece-info", why);
  PIECE_LOAD load;
  if (!resolve_piece("piece-info", args.positional()[0], &load.folder, &load.tag) ||
      !resolve_player("piece-info", args, "", &load.player))
    return 1;
  // Fills the global score that everything below reads.
  if (!load_piece_saying_why("piece-info", load)) return 1;

  std::printf("title: %s\n", title_of(load.folder, load.tag).c_str());
  std::printf("piece: %s\n", score.full_path);
  std::printf("measures: %d\n", score.num_measures);
  std::printf("pickup: %d/%d\n", score.pickup.num, score.pickup.den);
  std::printf("tempo list:\n");
  for (int t = 0; t < score.num_tempo; ++t) {
    const TEMPO_CHANGE& c = score.tempo[t];
    std::printf("  %s\t%d/%d = %d\t(%.3f s per whole note)\n", pos_string(c.wholerat).c_str(),
                c.beat.num, c.beat.den, c.bpm, c.meastime);
  }
  // Counted as import-take counts them: a note played starts a pitch; a
  // rest or a tie's continuation does not.
  int played = 0;
  // A solo note counts as played if any of its sounding pitches is attacked. A chord with one tied
  // pitch and one new one is played; one with every pitch tied is not.
  for (int k = 0; k < score.num_solo; ++k) {
    const SOUNDING& c = score.solo[k].sounding;
    bool attacks = false;
    for (int p = 0; p < c.num; ++p) attacks |= c.attacked[p] != 0;
    played += attacks;
  }
  const int silent = score.num_solo - played;
  std::printf("solo notes: %d (%d played, %d %s)\n", score.num_solo, played, silent,
              silent == 1 ? "rest or tie" : "rests or ties");
  // Both counts are shown: the notes as built, then the count after reduction to beats.
  std::printf("accompaniment notes: %d, after reduce to beats %d\n", score.num_accomp_built,
              score.num_accomp);
  print_marks();
  if (args.flag("onsets")) print_onsets();
  else std::printf("accompaniment onsets: %d (--onsets lists them with their times)\n", score.num_accomp);
  return 0;
}
