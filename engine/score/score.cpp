#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/core/stop.h"
#include "engine/score/score_model.h"

SCORE score;

namespace {

// The score's tables start as the program image's initial data: writing
// all of them would copy every page of it (about 20 ms a load) when a
// piece uses the front of each. So only what differs from a default is
// written; reading the rest costs little.
template <typename T>
void reset(T& field) {
  static_assert(std::is_trivially_copyable_v<T>);
  static const T empty{};
  if (std::memcmp(&field, &empty, sizeof(T)) != 0) std::memcpy(&field, &empty, sizeof(T));
}

template <typename T, size_t N>
void reset(T (&table)[N]) {
  for (T& entry : table) reset(entry);
}

}  // namespace

void score_reset() {
  // Every field of SCORE, in its order (score_test checks none is missed).
  reset(score.full_path);
  reset(score.score_folder);
  reset(score.score_tag);
  reset(score.piece_tag);
  reset(score.meastime);
  reset(score.num_solo);
  reset(score.solo);
  reset(score.num_accomp);
  reset(score.accomp);
  reset(score.num_voice_notes);
  reset(score.voice_note);
  reset(score.num_events);
  reset(score.event);
  reset(score.num_sevents);
  reset(score.sevent);
  reset(score.num_measures);
  reset(score.measure);
  reset(score.pickup);
  reset(score.marks.num);
  reset(score.marks.mark);
  reset(score.waits.num);
  reset(score.waits.mark);
  reset(score.num_dirs);
  reset(score.dir);
  reset(score.num_tempo);
  reset(score.tempo);
  reset(score.num_hand_kept);
  reset(score.hand_kept);
  reset(score.player_folder);
  reset(score.num_accomp_built);
  reset(score.failure);
}

namespace {

void append_event(EVENT* list, int32_t* count, const char* who, int type, int status, int data1,
                  float time, int data2, int num, int den, int extra) {
  if (den == 0 || std::fabs(static_cast<double>(num) / den - time) > 0.001)
    stop_program("rat and float don't agree in %s", who);
  EVENT& e = list[*count];
  e = EVENT{};
  e.type = type;
  e.status = static_cast<uint8_t>(status);
  e.data1 = static_cast<uint8_t>(data1);
  e.data2 = static_cast<uint8_t>(data2);
  e.time = time;
  e.extra = extra;
  e.wholerat = rat_make(num, den);
  ++*count;
  if (*count >= MAX_EVENTS)
    stop_program("out of room in %s list", list == score.event ? "event" : "sevent");
}

}  // namespace

void new_add_event(int type, int status, int data1, float time, int data2, int num, int den) {
  append_event(score.event, &score.num_events, "new_add_event", type, status, data1, time, data2,
               num, den, 0);
}

void new_add_sevent(int type, int status, int data1, float time, int data2, int num, int den,
                    int extra) {
  append_event(score.sevent, &score.num_sevents, "new_add_sevent", type, status, data1, time,
               data2, num, den, extra);
}

void add_float_list(int num, int den, float time, const char* name, MARK_LIST* list) {
  if (list->num >= MAX_MARKS) stop_program("out of room in add_float_list");
  MARK& m = list->mark[list->num++];
  m.time = time;
  m.wholerat = rat_make(num, den);
  std::snprintf(m.name, sizeof m.name, "%s", name);
}
