/*
 * Holds the one SCORE, readable through score and writable through writable_score, and empties it
 * field by field before a load. It also appends events and marks to the score's lists. Each event
 * append checks that the float position matches num/den, and stops the program when a list fills.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/core/stop.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

// score is a const reference to this same object, so a write here is seen through score at once.
SCORE writable_score;
const SCORE& score = writable_score;

namespace {

// The score's tables start as the program image's initial data: writing
// all of them would copy every page of it (about 20 ms a load) when a
// piece uses the front of each. So only what differs from a default is
// written; reading the rest costs little.
template <typename T>
void reset(T& field) {
  // memcmp and memcpy are only valid on trivially copyable types, so a SCORE field that is not
  // trivially copyable fails to compile here.
  static_assert(std::is_trivially_copyable_v<T>);
  static const T empty{};
  // The field is compared first and copied only when it differs, so a field already at its default
  // is only read and its page is never written.
  if (std::memcmp(&field, &empty, sizeof(T)) != 0) std::memcpy(&field, &empty, sizeof(T));
}

template <typename T, size_t N>
void reset(T (&table)[N]) {
  // Each table entry is reset on its own, so only the entries that differ from a default are
  // written.
  for (T& entry : table) reset(entry);
}

}  // namespace

void score_reset() {
  // Every field of SCORE, in its order (score_test checks none is missed).
  reset(writable_score.full_path);
  reset(writable_score.score_folder);
  reset(writable_score.score_tag);
  reset(writable_score.piece_tag);
  reset(writable_score.meastime);
  reset(writable_score.num_solo);
  reset(writable_score.solo);
  reset(writable_score.num_accomp);
  reset(writable_score.accomp);
  reset(writable_score.num_voice_notes);
  reset(writable_score.voice_note);
  reset(writable_score.num_events);
  reset(writable_score.event);
  reset(writable_score.num_sevents);
  reset(writable_score.sevent);
  reset(writable_score.num_measures);
  reset(writable_score.measure);
  reset(writable_score.pickup);
  reset(writable_score.marks.num);
  reset(writable_score.marks.mark);
  reset(writable_score.waits.num);
  reset(writable_score.waits.mark);
  reset(writable_score.num_dirs);
  reset(writable_score.dir);
  reset(writable_score.num_tempo);
  reset(writable_score.tempo);
  reset(writable_score.num_hand_kept);
  reset(writable_score.hand_kept);
  reset(writable_score.player_folder);
  reset(writable_score.num_accomp_built);
  reset(writable_score.failure);
}

namespace {

void append_event(EVENT* list, int32_t* count, const char* who, int type, int status, int data1,
                  float time, int data2, int num, int den, int extra) {
  // With num 3, den 8 and time 0.375 this passes. A time of 0.4 differs by 0.025 and stops the
  // program. A zero den stops before any division takes place.
  if (den == 0 || std::fabs(static_cast<double>(num) / den - time) > 0.001)
    stop_program("rat and float don't agree in %s", who);
  EVENT& e = list[*count];
  // The entry starts from a default EVENT, so note is -1 and any field not set below keeps its
  // default.
  e = EVENT{};
  e.type = type;
  e.status = static_cast<uint8_t>(status);
  e.data1 = static_cast<uint8_t>(data1);
  e.data2 = static_cast<uint8_t>(data2);
  e.time = time;
  e.extra = extra;
  e.wholerat = rat_make(num, den);
  // The count goes up before the check, so the stop comes right after the last slot (index
  // MAX_EVENTS - 1) is written.
  ++*count;
  if (*count >= MAX_EVENTS)
    stop_program("out of room in %s list", list == writable_score.event ? "event" : "sevent");
}

}  // namespace

void add_event(int type, int status, int data1, float time, int data2, int num, int den) {
  // Accompaniment events carry no extra value, so 0 is passed.
  append_event(writable_score.event, &writable_score.num_events, "add_event", type, status,
               data1, time, data2, num, den, 0);
}

void add_sevent(int type, int status, int data1, float time, int data2, int num, int den,
                int extra) {
  append_event(writable_score.sevent, &writable_score.num_sevents, "add_sevent", type, status,
               data1, time, data2, num, den, extra);
}

void add_float_list(int num, int den, float time, const char* name, MARK_LIST* list) {
  // Unlike the event lists, the check comes before the write, so a mark list can hold all
  // MAX_MARKS entries.
  if (list->num >= MAX_MARKS) stop_program("out of room in add_float_list");
  MARK& m = list->mark[list->num++];
  m.time = time;
  m.wholerat = rat_make(num, den);
  // The name is cut to fit MARK::name, which holds at most 19 characters plus the terminator.
  std::snprintf(m.name, sizeof m.name, "%s", name);
}
