#include <new>
#include <type_traits>

#include "engine/core/stop.h"
#include "engine/listening/graph.h"
#include "engine/listening/state_kinds.h"

SCORE_GRAPH graph;

// Raw storage, each state built as it is grabbed: the pool is 22 MB, and
// building it whole at start-up touched every page of it (15 ms of every
// command's start) for the few thousand states a piece uses.
static_assert(std::is_trivially_destructible_v<gnode>);

void alloc_graph_pool() {
  if (graph.pool == nullptr) graph.pool = static_cast<gnode*>(::operator new(sizeof(gnode) * MAX_GNODES));
}

void graph_reset() {
  graph.num_states = 0;
  graph.start = graph.end = NO_STATE;
  graph.first_note = 0;
  graph.last_note = -1;
}

int32_t grab_gnode() {
  if (graph.num_states >= MAX_GNODES)
    stop_program("out of room in grab_gnode()  max=%d\n", MAX_GNODES);
  int32_t id = graph.num_states++;
  new (&graph.pool[id]) gnode{};
  return id;
}

bool note_is_rest(int note) {
  if (note < 0 || note >= score.num_solo) return true;
  const SOLO_NOTE& n = score.solo[note];
  return n.sounding.num == 0 && !n.rhythmic_rest;
}

int note_pitch(int note) {
  if (note_is_rest(note)) return REST_PITCH;
  const SOLO_NOTE& n = score.solo[note];
  if (n.pitch != 0) return n.pitch;
  // The loader describes an onset by its sounding set; the top voice leads.
  int top = REST_PITCH;
  for (int i = 0; i < n.sounding.num; ++i)
    if (top == REST_PITCH || n.sounding.pitch[i] > top) top = n.sounding.pitch[i];
  return top;
}

namespace {

int trill_upper_pitch(int note) {
  const SOLO_NOTE& n = score.solo[note];
  if (n.trill_pitch > 1) return n.trill_pitch;  // piece files may use 1 as a mere flag
  for (int i = 0; i < n.sounding.num; ++i)
    if (n.sounding.alt_pitch[i] != 0) return n.sounding.alt_pitch[i];
  return note_pitch(note);
}

}  // namespace

bool repeats_previous(int note) {
  if (note <= 0 || note >= score.num_solo) return false;
  const SOUNDING& a = score.solo[note].sounding;
  const SOUNDING& b = score.solo[note - 1].sounding;
  if (a.num != b.num) return false;
  for (int i = 0; i < a.num; ++i)
    if (a.pitch[i] != b.pitch[i]) return false;
  return true;
}

int32_t get_gnode(int kind, int note, int position, bool alternate) {
  if (kind > MAX_KIND) stop_program("weird state in get_gnode\n");
  int32_t id = grab_gnode();
  gnode& s = graph.pool[id];
  s.kind = kind;
  s.note = note;
  s.position = position;
  if (alternate) {
    s.pitch = trill_upper_pitch(note);
    s.prev_pitch = note_pitch(note);
  } else {
    s.pitch = kind == KIND_REST ? REST_PITCH : note_pitch(note);
    s.prev_pitch = note - 1 >= 0 ? note_pitch(note - 1) : REST_PITCH;
  }
  return id;
}

void add_arc(int32_t from, int32_t to, double prob) {
  if (prob > 1) stop_program("bad probability\n");
  if (prob <= 0) return;
  if (from == NO_STATE || to == NO_STATE) stop_program("can't add to null node\n");
  gnode& a = graph.pool[from];
  gnode& b = graph.pool[to];
  if (a.num_next >= MAX_NEXT_ARCS) stop_program("can't add next arc lim = %d\n", MAX_NEXT_ARCS);
  if (b.num_prev >= MAX_PREV_ARCS) stop_program("can't add prev arc lim = %d\n", MAX_PREV_ARCS);
  a.next[a.num_next++] = {to, static_cast<float>(prob)};
  b.prev[b.num_prev++] = {from, static_cast<float>(prob)};
}
