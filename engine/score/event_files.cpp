// The solo part (".solo") and the accompaniment (".acc") as MIDI-like
// events, one a line: "LABEL N/D STATUS DATA1 DATA2", the status in hex.
// A solo line may carry two more numbers, the first of which is the
// other pitch of a trill.
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"

namespace {

struct EventLine {
  int num = 0, den = 1, status = 0, data1 = 0, data2 = 0, extra = 0;
};

bool is_midi_data(int value) { return value >= 0 && value <= 127; }

int read_event_line(PieceFile& file, bool solo, EventLine* e) {
  int words = file.num_words();
  bool with_extra = solo && words == 7;
  if ((words != 5 && !with_extra) || !read_ratio(file.word(1), &e->num, &e->den) || e->num < 0 ||
      !read_hex_byte(file.word(2), &e->status) || !read_int(file.word(3), &e->data1) ||
      !read_int(file.word(4), &e->data2) || !is_midi_data(e->data1) || !is_midi_data(e->data2))
    return file.bad_line("expected LABEL N/D STATUS DATA1 DATA2");
  if (with_extra) {
    int unused = 0;
    if (!read_int(file.word(5), &e->extra) || !is_midi_data(e->extra) ||
        !read_int(file.word(6), &unused))
      return file.bad_line("bad trill columns");
  }
  return 1;
}

float position_float(const EventLine& e) {
  return static_cast<float>(static_cast<double>(e.num) / e.den);
}

}  // namespace

int read_solo_file(const char* stem) {
  // Solo note 0 always lies at position 0: the dummy start.
  add_sevent(2, 0x80, 0, 0.0f, 0, 0, 1, 0);
  PiecePath path = piece_file(stem, ".solo");
  PieceFile file;
  if (!file.open(path.c_str())) return load_failed("%s", cannot_read(path.c_str()).c_str());
  int lines = 0;
  while (file.next()) {
    EventLine e;
    if (!read_event_line(file, true, &e)) return 0;
    add_sevent(2, e.status, e.data1, position_float(e), e.data2, e.num, e.den, e.extra);
    ++lines;
  }
  if (file.failed()) return 0;
  // An emptied or overwritten part is damage, never a piece without notes.
  if (lines == 0) return load_failed("%s holds no solo notes", path.c_str());
  return 1;
}

int read_accomp_file(const char* stem) {
  PiecePath path = piece_file(stem, ".acc");
  PieceFile file;
  if (!file.open(path.c_str())) return load_failed("%s", cannot_read(path.c_str()).c_str());
  int lines = 0;
  while (file.next()) {
    EventLine e;
    if (!read_event_line(file, false, &e)) return 0;
    add_event(2, e.status, e.data1, position_float(e), e.data2, e.num, e.den);
    ++lines;
  }
  if (file.failed()) return 0;
  if (lines == 0) return load_failed("%s holds no accompaniment notes", path.c_str());
  return 1;
}
