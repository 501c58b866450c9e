#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/stop.h"
#include "engine/score/score_model.h"

SCORE score;

void score_reset() {
  // In place: the model is megabytes and must not pass through the stack.
  std::destroy_at(&score);
  std::construct_at(&score);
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
