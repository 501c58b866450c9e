// Hand marks (".hnd"): cues, exchange points, gates, tempo settings and
// rhythmic rests, one "ACTION POSITION [...]" a line. The player's own
// file, written by the markup dialog, replaces the piece's, so it holds
// every mark in force: those of the piece's ".hnd" it replaces, and
// "remove_xchg" / "remove_tempo" where the player took away an exchange
// point of the piece's ".xchg" or a tempo change of its ".tch".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"

namespace {

// Names for logging; an index of -1 from a failed lookup prints as "none".
const char* solo_name(int s) { return s >= 0 ? score.solo[s].name : "none"; }
const char* accomp_name(int a) { return a >= 0 ? score.accomp[a].name : "none"; }

// The solo note nearest the position waits for the last accompaniment note at or before that
// position.
int solo_gate(RAT position, const char* text) {
  int s = nearest_solo(position);
  if (s < 0) {
    log_line("heosd");
    return load_failed("couldn't find solo_gate %s", text);
  }
  int a = last_accomp_at_or_before(position);
  if (a < 0) return load_failed("cheosd");
  writable_score.solo[s].gate = a;
  return 1;
}

// Needs an accompaniment note exactly at the position; it then waits for the last solo note
// strictly before it.
int accomp_gate(RAT position) {
  int a = accomp_at(position);
  if (a < 0) return load_failed("no matching midi time");
  int s = last_solo_before(position);
  if (s < 0) return load_failed("couldn't find preceding solo note");
  writable_score.accomp[a].gate = s;
  log_line("accomp %s is gated by solo %s", score.accomp[a].name, score.solo[s].name);
  return 1;
}

void no_accomp_xchg_at(RAT position) {
  if (int a = accomp_at(position); a >= 0) writable_score.accomp[a].xchg = 0;
}

// Setting the accompaniment's exchange clears the solo exchange at the same position, so only one
// part holds it.
int xchg_to_accomp(RAT position, const char* text) {
  int a = accomp_at(position);
  if (a < 0) {
    log_line("couldn't find match for %s in set_accomp_xchg", text);
    log_line("hello");
    log_line("near ones are %s and %s", accomp_name(last_accomp_before(position)),
             accomp_name(first_accomp_at_or_after(position)));
    return load_failed("failed in set_accomp_xchg");
  }
  writable_score.accomp[a].xchg = 1;
  if (int s = solo_at(position); s >= 0) writable_score.solo[s].xchg = 0;
  return 1;
}

// Sets the solo exchange and clears both the note's cue and the accompaniment exchange at that
// position.
int xchg_to_solo(RAT position, const char* text) {
  int s = solo_at(position);
  if (s < 0) {
    log_line("warning: couldn't find match for %s in set_solo_xchg", text);
    log_line("near ones are %s and %s", solo_name(last_solo_before(position)),
             solo_name(first_solo_at_or_after(position)));
    return load_failed("failed with %s", text);
  }
  writable_score.solo[s].xchg = 1;
  writable_score.solo[s].cue = 0;
  no_accomp_xchg_at(position);
  return 1;
}

// Besides marking the cue, gates the first accompaniment note at or after the position on this
// solo note.
int cue(RAT position, const char* text) {
  int s = solo_at(position);
  if (s < 0) return load_failed("couldn't find cue pos %s", text);
  writable_score.solo[s].cue = 1;
  writable_score.solo[s].xchg = 0;
  no_accomp_xchg_at(position);
  if (int a = first_accomp_at_or_after(position); a >= 0) writable_score.accomp[a].gate = s;
  return 1;
}

// A kept mark: the file's own action and position, written back as read.
void keep_mark(const char* name, RAT position) {
  // Kept marks are written back unchanged by hand_marks_of_score.
  if (score.num_hand_kept == MAX_HAND_MARKS) stop_program("out of room in hand mark list");
  HAND_MARK& m = writable_score.hand_kept[writable_score.num_hand_kept++];
  m = HAND_MARK{};
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.wholerat = position;
}

// The line must have five words. BPM must lie in (0, 100000]. meastime comes from the exact BPM,
// while the stored bpm is rounded; exact_bpm later recovers the difference.
int set_tempo(PieceFile& file, RAT position) {
  int num = 0, den = 0;
  float bpm = 0;
  if (file.num_words() != 5 || !read_ratio(file.word(2), &num, &den) || num <= 0 ||
      !read_number(file.word(4), &bpm) || bpm <= 0 || bpm > 100000)
    return file.bad_line("expected set_tempo POSITION N/D = BPM");
  log_line("tempo setting %d", score.num_tempo);
  // A setting over one of the piece's changes keeps that change's flag.
  int flag = 0;
  // When several changes share the position, the last one's flag is kept.
  for (int t = 0; t < score.num_tempo; ++t)
    if (rat_cmp(score.tempo[t].wholerat, position) == 0) flag = score.tempo[t].flag;
  tempo_list_set(position, meastime_of(num, den, bpm), rat_make(num, den),
                 static_cast<int>(std::lround(bpm)), flag);
  return 1;
}

// A rhythmic rest with no solo note there is only logged; the load goes on.
void rhythmic_rest(RAT position, const char* text) {
  log_line("rhythmic rest at %s", text);
  int s = solo_at(position);
  if (s < 0) {
    log_line("can't add rhythmic rest at %s", text);
    return;
  }
  writable_score.solo[s].rhythmic_rest = 1;
  keep_mark("rhythmic_rest", position);
}

// Cue value 2 marks an accompaniment cue, which read_player_cues leaves in place.
int accomp_cue(RAT position, const char* text) {
  int s = solo_at(position);
  if (s < 0) return load_failed("couldn't find match for %s in set_accomp_cue", text);
  writable_score.solo[s].cue = 2;
  log_line("accomp cue at %s (%d/%d)", text, position.num, position.den);
  return 1;
}

// Undoes an exchange point of the piece's ".xchg" for this player.
void remove_xchg(RAT position) {
  if (int s = solo_at(position); s >= 0) writable_score.solo[s].xchg = 0;
  no_accomp_xchg_at(position);
}

// Undoes one of the piece's tempo changes; the first one stays.
void remove_tempo(RAT position) {
  // Kept so that the removal is written back; nothing in the note flags records it.
  tempo_list_remove(position);
  keep_mark("remove_tempo", position);
}

int apply_hand_mark(PieceFile& file) {
  if (file.num_words() < 2) return file.bad_line("expected an action and a position");
  const char* action = file.word(0);
  const char* text = file.word(1);
  RAT position = pos_from_string(text);
  if (rat_is_invalid(position)) return file.bad_line("position not found");
  // A position with a zero denominator is rejected; only xchg_to_solo fails with its own message.
  if (position.den == 0) {
    if (std::strcmp(action, "xchg_to_solo") == 0) return load_failed("set_solo_xchg() failed");
    return file.bad_line("bad pickup position");
  }

  // Of the marks that change note flags, only gates are kept as written. Cues, exchanges and tempo
  // settings are rebuilt from the flags by hand_marks_of_score.
  if (std::strcmp(action, "solo_gate") == 0) {
    if (!solo_gate(position, text)) return 0;
    keep_mark(action, position);
    return 1;
  }
  if (std::strcmp(action, "accomp_gate") == 0) {
    if (!accomp_gate(position)) return 0;
    keep_mark(action, position);
    return 1;
  }
  if (std::strcmp(action, "xchg_to_accomp") == 0) return xchg_to_accomp(position, text);
  if (std::strcmp(action, "xchg_to_solo") == 0) return xchg_to_solo(position, text);
  if (std::strcmp(action, "cue") == 0) return cue(position, text);
  if (std::strcmp(action, "set_tempo") == 0) return set_tempo(file, position);
  if (std::strcmp(action, "accomp_cue") == 0) return accomp_cue(position, text);
  if (std::strcmp(action, "rhythmic_rest") == 0) {
    rhythmic_rest(position, text);
    return 1;
  }
  if (std::strcmp(action, "remove_xchg") == 0) {
    remove_xchg(position);
    return 1;
  }
  if (std::strcmp(action, "remove_tempo") == 0) {
    remove_tempo(position);
    return 1;
  }
  // An unknown action fails the whole load.
  return load_failed("no matching action for %s", action);
}

// The beats per minute that give back the change's meastime: its rounded
// count when that does, else the exact value.
float exact_bpm(const TEMPO_CHANGE& t) {
  // Returns the integer count when it reproduces meastime exactly. Otherwise it solves meastime =
  // 60·den/(num·bpm) for bpm: with beat 1/4 and meastime 2, that gives 60·4/(1·2) = 120.
  if (meastime_of(t.beat.num, t.beat.den, static_cast<float>(t.bpm)) == t.meastime)
    return static_cast<float>(t.bpm);
  return 60.0f * static_cast<float>(t.beat.den) / (static_cast<float>(t.beat.num) * t.meastime);
}

}  // namespace

// The player's file wins; the piece's file is tried only when the player's cannot be opened.
// Returns false when neither opens.
bool open_hand_marks(const char* stem, PieceFile* file, bool say_which) {
  PlayerPath player = player_file(".hnd");
  if (player.text[0] && file->open(player.c_str())) return true;
  PiecePath path = piece_file(stem, ".hnd");
  if (say_which) log_line("name = %s", path.c_str());
  return file->open(path.c_str());
}

int read_hand_marks(const char* stem) {
  // Every gate starts at -1, so the automatic gate passes later fill only the notes no mark gated.
  for (int s = 0; s < writable_score.num_solo; ++s) writable_score.solo[s].gate = -1;
  for (int a = 0; a < writable_score.num_accomp; ++a) writable_score.accomp[a].gate = -1;
  writable_score.num_hand_kept = 0;

  PieceFile file;
  // Having no hand-mark file is not an error.
  if (!open_hand_marks(stem, &file, true)) return 1;
  while (file.next()) {
    log_line("string = %s", file.line());
    // The marks before a failing one stay applied.
    if (!apply_hand_mark(file)) return 0;
  }
  return !file.failed();
}

// Rebuilds, from the current flags, tempo list and kept marks, every mark a reload needs; this is
// the list the markup dialog writes.
int hand_marks_of_score(HAND_MARK* marks) {
  int count = 0;
  auto add = [&](const char* name, RAT position) -> HAND_MARK& {
    if (count == MAX_HAND_MARKS) stop_program("out of room in hand mark list");
    HAND_MARK& m = marks[count++];
    m = HAND_MARK{};
    std::snprintf(m.name, sizeof m.name, "%s", name);
    m.wholerat = position;
    return m;
  };
  for (int s = 0; s < score.num_solo; ++s) {
    const SOLO_NOTE& note = score.solo[s];
    // An accompaniment cue keeps its own action, so it reads back as one.
    if (note.cue) add(note.cue == 2 ? "accomp_cue" : "cue", note.wholerat);
    if (note.xchg) add("xchg_to_solo", note.wholerat);
  }
  for (int a = 0; a < score.num_accomp; ++a)
    if (score.accomp[a].xchg) add("xchg_to_accomp", score.accomp[a].wholerat);
  // The piece's exchange points this player took away.
  RAT removed{0, 0};
  // Only a repeat of the position just written is skipped, so a solo note and an accompaniment
  // note sharing one removed exchange point give a single "remove_xchg".
  auto remove_at = [&](RAT position) {
    if (!rat_is_invalid(removed) && rat_cmp(removed, position) == 0) return;
    add("remove_xchg", position);
    removed = position;
  };
  for (int s = 0; s < score.num_solo; ++s)
    if (score.solo[s].piece_xchg && !score.solo[s].xchg) remove_at(score.solo[s].wholerat);
  for (int a = 0; a < score.num_accomp; ++a)
    if (score.accomp[a].piece_xchg && !score.accomp[a].xchg) remove_at(score.accomp[a].wholerat);
  // Every tempo change, including the piece's own, is written as a "set_tempo".
  for (int t = 0; t < score.num_tempo; ++t) {
    HAND_MARK& m = add("set_tempo", score.tempo[t].wholerat);
    m.beat = score.tempo[t].beat;
    m.bpm = exact_bpm(score.tempo[t]);
  }
  // The kept mark is copied whole over the blank entry that add() just made.
  for (int k = 0; k < score.num_hand_kept; ++k) add("", RAT{}) = score.hand_kept[k];
  return count;
}

bool write_hand_mark_list_to(const char* path, const HAND_MARK* given, int count) {
  if (count > MAX_HAND_MARKS) stop_program("out of room in hand mark list");
  HAND_MARK marks[MAX_HAND_MARKS];
  std::copy(given, given + count, marks);
  // The stable sort by position, then by name, gives the same file for the same marks.
  std::stable_sort(marks, marks + count, [](const HAND_MARK& a, const HAND_MARK& b) {
    if (int c = rat_cmp(a.wholerat, b.wholerat); c != 0) return c < 0;
    return std::strcmp(a.name, b.name) < 0;
  });

  AtomicFile out;
  // An empty path, as when no player is loaded, fails like an unopenable file.
  if (!path[0] || !out.open(path)) {
    log_line("couldn't open %s", path);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const HAND_MARK& m = marks[i];
    PosText position = pos_string(m.wholerat);
    if (std::strcmp(m.name, "set_tempo") == 0) {
      const long whole = std::lround(m.bpm);
      // A whole BPM is written with no decimals; any other value is written with %.7g.
      if (std::fabs(m.bpm - static_cast<float>(whole)) < 1e-4f)
        std::fprintf(out.file(), "%s\t%s\t%d/%d = %ld\n", m.name, position.c_str(), m.beat.num,
                     m.beat.den, whole);
      else
        std::fprintf(out.file(), "%s\t%s\t%d/%d = %.7g\n", m.name, position.c_str(), m.beat.num,
                     m.beat.den, m.bpm);
    } else {
      std::fprintf(out.file(), "%-10s\t%s\n", m.name, position.c_str());
    }
  }
  if (!out.commit()) {
    log_line("couldn't open %s", path);
    return false;
  }
  return true;
}

bool write_hand_mark_list(const HAND_MARK* marks, int count) {
  return write_hand_mark_list_to(player_file(".hnd").c_str(), marks, count);
}

void write_hand_marks() { write_hand_marks_to(player_file(".hnd").c_str()); }

void write_hand_marks_to(const char* path) {
  HAND_MARK marks[MAX_HAND_MARKS];
  const int count = hand_marks_of_score(marks);
  // Unlike write_hand_mark_list, a failed write here stops the program.
  if (!write_hand_mark_list_to(path, marks, count)) stop_program("couldn't open %s", path);
}
