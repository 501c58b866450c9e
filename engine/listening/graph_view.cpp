/*
 * Prints the score graph for inspection. view_graph turns two printed positions into a range of
 * solo notes, builds the graph over that range and hands it to print_graph. print_graph walks
 * every state in pool order, prints a header line whenever the note changes, and then prints each
 * state through print_state. It reads the shared graph, score and note_lengths globals, so the
 * length model has to be set before a view.
 */
#include "engine/listening/graph_view.h"

#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/state_kinds.h"
#include "engine/score/positions.h"

// An unknown kind prints as "?" rather than stopping the program, so a dump always completes.
const char* state_kind_name(int kind) {
  switch (kind) {
    case KIND_NOTE:
      return "note";
    case KIND_REST:
      return "rest";
    case KIND_ATTACK:
      return "attack";
    case KIND_REARTIC:
      return "reartic";
    case KIND_SLUR:
      return "slur";
    case KIND_FALL:
      return "fall";
  }
  return "?";
}

namespace {

// One line per state. An arc back to the state itself prints only as "self" and its probability;
// any other arc prints its target's id, note, kind and position.
void print_state(FILE* out, int32_t id) {
  const gnode& s = graph_state(id);
  std::fprintf(out, "  state %d %s pos %d pitch %d:", id, state_kind_name(s.kind), s.position,
               s.pitch);
  if (id == graph.start) std::fputs(" (start)", out);
  if (id == graph.end) std::fputs(" (end)", out);
  for (int a = 0; a < s.num_next; ++a) {
    const GNODE_ARC& arc = s.next[a];
    const gnode& to = graph_state(arc.state);
    if (arc.state == id)
      std::fprintf(out, " self %.6f", arc.prob);
    else
      std::fprintf(out, " -> %d (note %d %s pos %d) %.6f", arc.state, to.note,
                   state_kind_name(to.kind), to.position, arc.prob);
  }
  std::fputc('\n', out);
}

}  // namespace

void print_graph(FILE* out, int first, int last) {
  bool started = false;
  int current = 0;
  for (int32_t id = 0; id < graph.num_states; ++id) {
    const gnode& s = graph_state(id);
    // The start states (note -1) and end states (last_note + 1) are shown only when the range
    // reaches the graph's own edge. For example, with a graph over notes 10..20, print_graph(out,
    // 10, 20) shows them, but print_graph(out, 12, 20) shows no start states.
    bool before = s.note == -1 && first == graph.first_note;
    bool after = s.note == graph.last_note + 1 && last == graph.last_note;
    if (!(s.note >= first && s.note <= last) && !before && !after) continue;
    // A header is printed each time a state's note differs from the last printed state's note.
    // States of one note that are not adjacent in the pool therefore get a header each time they
    // reappear.
    if (!started || s.note != current) {
      started = true;
      current = s.note;
      // Only notes inside the range index score.solo and note_lengths; the start and end states
      // get plain labels instead.
      if (s.note == -1)
        std::fprintf(out, "before the range\n");
      else if (s.note > graph.last_note)
        std::fprintf(out, "after the range\n");
      else
        std::fprintf(out, "note %d %s class %d length %.2f +- %.2f tokens\n", s.note,
                     score.solo[s.note].name, graph.note_class[s.note],
                     note_lengths.mean[s.note], note_lengths.dev[s.note]);
    }
    print_state(out, id);
  }
}

bool view_graph(FILE* out, const char* from_text, const char* to_text) {
  RAT from = pos_from_string(from_text);
  RAT to = pos_from_string(to_text);
  // A zero denominator is taken as pos_from_string not finding the text; the first bad position is
  // the one reported.
  if (from.den == 0 || to.den == 0) {
    std::fprintf(out, "no such position: %s\n", from.den == 0 ? from_text : to_text);
    return false;
  }
  int first = 0;
  // Moves forward past notes before `from`, and also past notes whose pitch is 120 or 124. If the
  // note at `from` has one of these pitches, the range starts at the next note.
  while (first < score.num_solo &&
         (rat_cmp(score.solo[first].wholerat, from) < 0 || score.solo[first].pitch == 120 ||
          score.solo[first].pitch == 124))
    ++first;
  int last = score.num_solo - 1;
  while (last >= 0 && rat_cmp(score.solo[last].wholerat, to) > 0) --last;
  if (first >= score.num_solo || last < first) {
    std::fprintf(out, "no solo notes from %s to %s\n", from_text, to_text);
    return false;
  }
  // Replaces whatever graph was built before, so the state count printed next is for this range
  // alone.
  build_graph(first, last);
  std::fprintf(out, "solo notes %d to %d: %d states\n", first, last, graph.num_states);
  print_graph(out, first, last);
  return true;
}
