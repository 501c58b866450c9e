/*
 * Edits a player's hand marks for the loaded piece in memory. A MARKUP holds marks checked against
 * the loaded score and counts edits in changes; saving writes them to the player's ".hnd" and the
 * piece is reloaded. Cues and exchanges share one slot per position. Taking away an exchange or
 * tempo that comes from the piece itself also records a remove_xchg or remove_tempo mark, so the
 * piece's own one stays gone. Dialog rows are indices into marks, sorted by position and name,
 * with removal marks hidden. reload_with_marks puts the earlier file back when the new marks stop
 * the piece from loading.
 */
#include "app/markup_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/players.h"
#include "app/range_choice.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/takes/take_state.h"

namespace {

bool named(const HAND_MARK& m, const char* name) { return std::strcmp(m.name, name) == 0; }
bool at(const HAND_MARK& m, RAT p) { return rat_cmp(m.wholerat, p) == 0; }
bool is_xchg(const std::string& kind) { return kind == "xchg_to_solo" || kind == "xchg_to_accomp"; }
bool is_removal(const HAND_MARK& m) { return named(m, "remove_xchg") || named(m, "remove_tempo"); }

// One cue or exchange per position; each other kind is a family of its own.
std::string family(const std::string& kind) {
  // The family decides what replaces what: a new "cue" at a position drops an "xchg_to_solo"
  // there, while a "solo_gate" only replaces another "solo_gate".
  if (kind == "cue" || kind == "accomp_cue" || is_xchg(kind)) return "control";
  return kind;
}

HAND_MARK mark(const char* name, RAT position) {
  HAND_MARK m;
  // snprintf cuts a name longer than the fixed name field instead of overflowing it.
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.wholerat = position;
  return m;
}

// An exchange point of the piece's ".xchg" lies here: taking an exchange
// away from it needs a removal of its own, or the next load puts it back.
bool piece_exchange_at(RAT p) {
  const int s = solo_at(p), a = accomp_at(p);
  return (s >= 0 && score.solo[s].piece_xchg) || (a >= 0 && score.accomp[a].piece_xchg);
}

void add_once(MARKUP* markup, const char* name, RAT p) {
  // Duplicates are skipped, so repeated deletions at one place add a single removal mark.
  for (const HAND_MARK& m : markup->marks)
    if (named(m, name) && at(m, p)) return;
  markup->marks.push_back(mark(name, p));
}

// The solo note sounds exactly the pitches of the note before it: its
// onset cannot be heard apart from that note's, so it cannot be a cue.
bool repeated_pitch(int s) {
  if (s <= 0) return false;
  const SOUNDING& a = score.solo[s].sounding;
  const SOUNDING& b = score.solo[s - 1].sounding;
  // A note with no pitches, or with a different pitch count, is never a repeat; equal counts
  // compare pitch by pitch in order, so C-E after E-C counts as different.
  if (a.num == 0 || a.num != b.num) return false;
  return std::equal(a.pitch, a.pitch + a.num, b.pitch);
}

// An accompaniment note as built starts here, whether or not reduce to
// beats kept it.
bool accomp_onset_at(RAT p) {
  // Falls back to the raw events, since reduction to beats may have dropped a note starting here.
  if (accomp_at(p) >= 0) return true;
  for (int e = 0; e < score.num_events; ++e)
    if (rat_cmp(score.event[e].wholerat, p) == 0 &&
        is_sounding_note_on(score.event[e].status, score.event[e].data2))
      return true;
  return false;
}

std::vector<int> sorted_indices(const MARKUP& markup, bool tempi) {
  std::vector<int> rows;
  for (int i = 0; i < static_cast<int>(markup.marks.size()); ++i) {
    const HAND_MARK& m = markup.marks[i];
    if (is_removal(m)) continue;
    if (named(m, "set_tempo") == tempi) rows.push_back(i);
  }
  // Stable sort by position, then by name; marks that are equal on both keep their order in the
  // list.
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    const HAND_MARK &x = markup.marks[a], &y = markup.marks[b];
    if (int c = rat_cmp(x.wholerat, y.wholerat); c != 0) return c < 0;
    return std::strcmp(x.name, y.name) < 0;
  });
  return rows;
}

std::string marks_path() { return std::string(score.player_folder) + score.score_tag + ".hnd"; }

}  // namespace

const std::vector<std::string>& markup_kinds() {
  static const std::vector<std::string> kinds = {"cue",       "accomp_cue",  "xchg_to_solo", "xchg_to_accomp",
                                                 "solo_gate", "accomp_gate", "rhythmic_rest"};
  return kinds;
}

std::string markup_kind_caption(const std::string& kind) {
  if (kind == "cue") return "Cue: the orchestra waits for you";
  if (kind == "accomp_cue") return "Orchestra's cue: you wait for it";
  if (kind == "xchg_to_solo") return "Lead to the soloist";
  if (kind == "xchg_to_accomp") return "Lead to the orchestra";
  if (kind == "solo_gate") return "Solo gate: after the orchestra";
  if (kind == "accomp_gate") return "Orchestra gate: after you";
  if (kind == "rhythmic_rest") return "Rhythmic rest";
  if (kind == "set_tempo") return "Tempo";
  return kind;
}

MARKUP markup_of_score() {
  MARKUP markup;
  HAND_MARK marks[MAX_HAND_MARKS];
  // The count returned says how many entries of the fixed array were filled.
  const int count = hand_marks_of_score(marks);
  markup.marks.assign(marks, marks + count);
  return markup;
}

std::vector<int> markup_rows(const MARKUP& markup) { return sorted_indices(markup, false); }
std::vector<int> markup_tempi(const MARKUP& markup) { return sorted_indices(markup, true); }

std::vector<RAT> markup_positions(int number, int pass) { return measure_positions(number, pass, true); }

std::string markup_add(MARKUP* markup, const RAT* position, const std::string& kind) {
  // A null position means none was chosen in the dialog.
  if (!position) return NO_MARK_POSITION;
  if (std::find(markup_kinds().begin(), markup_kinds().end(), kind) == markup_kinds().end())
    return NO_MARK_KIND;
  const RAT p = *position;
  const int s = solo_at(p);
  // These kinds must sit on a solo note's onset; xchg_to_accomp and the gates are checked against
  // the accompaniment below.
  const bool on_solo_note = kind == "cue" || kind == "accomp_cue" || kind == "xchg_to_solo" ||
                            kind == "rhythmic_rest" || kind == "solo_gate";
  if (on_solo_note && s < 0) return NO_SOLO_NOTE;
  if (kind == "cue" && repeated_pitch(s)) return CUE_ON_REPEATED_PITCH;
  if (kind == "xchg_to_accomp" && !accomp_onset_at(p)) return NO_ACCOMP_NOTE;
  // A solo gate needs some accompaniment note at or before it to wait for.
  if (kind == "solo_gate" && last_accomp_at_or_before(p) < 0) return NO_ACCOMP_NOTE;
  if (kind == "accomp_gate") {
    if (accomp_at(p) < 0) return NO_ACCOMP_NOTE;
    // An orchestra gate needs an accompaniment note here and an earlier solo note to follow.
    if (last_solo_before(p) < 0) return NO_SOLO_NOTE_BEFORE;
  }

  bool took_exchange = false;
  auto& marks = markup->marks;
  // Erases in place and steps i only when nothing was erased, so adjacent matches all go; tempo
  // and removal marks are never touched here.
  for (size_t i = 0; i < marks.size();) {
    if (at(marks[i], p) && !is_removal(marks[i]) && !named(marks[i], "set_tempo") &&
        family(marks[i].name) == family(kind)) {
      took_exchange = took_exchange || is_xchg(marks[i].name);
      marks.erase(marks.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // A remove_xchg is recorded only when an exchange was displaced and the piece's own ".xchg" has
  // one here.
  if (took_exchange && piece_exchange_at(p)) add_once(markup, "remove_xchg", p);
  marks.push_back(mark(kind.c_str(), p));
  // changes only counts edits; markup_save refuses when it is zero.
  ++markup->changes;
  return "";
}

void markup_delete(MARKUP* markup, int row) {
  if (row < 0 || row >= static_cast<int>(markup->marks.size())) return;
  // The mark is copied before erasing, because the erase moves later marks into its slot.
  const HAND_MARK gone = markup->marks[row];
  markup->marks.erase(markup->marks.begin() + row);
  if (is_xchg(gone.name) && piece_exchange_at(gone.wholerat)) add_once(markup, "remove_xchg", gone.wholerat);
  ++markup->changes;
}

std::string markup_add_tempo(MARKUP* markup, const RAT* position, RAT beat, float bpm) {
  if (!position) return NO_MARK_POSITION;
  // Written as !(bpm > 0) so that NaN is refused too.
  if (!(bpm > 0)) return NO_TEMPO_BPM;
  if (beat.num <= 0 || beat.den <= 0) return NO_BEAT_LENGTH;
  auto& marks = markup->marks;
  // A new tempo replaces any tempo and any remove_tempo at the same position, so a tempo set where
  // one was removed shows again.
  marks.erase(std::remove_if(marks.begin(), marks.end(),
                             [&](const HAND_MARK& m) {
                               return at(m, *position) && (named(m, "set_tempo") || named(m, "remove_tempo"));
                             }),
              marks.end());
  HAND_MARK m = mark("set_tempo", *position);
  m.beat = beat;
  m.bpm = bpm;
  marks.push_back(m);
  ++markup->changes;
  return "";
}

std::string markup_delete_tempo(MARKUP* markup, int index) {
  const std::vector<int> tempi = markup_tempi(*markup);
  // index is a position in marks, not in the tempo list; out of range it does nothing and returns
  // no message.
  if (index < 0 || index >= static_cast<int>(markup->marks.size())) return "";
  // The earliest tempo mark cannot be deleted.
  if (!tempi.empty() && tempi.front() == index) return FIRST_TEMPO_STAYS;
  const RAT p = markup->marks[index].wholerat;
  markup->marks.erase(markup->marks.begin() + index);
  // Each tempo from the piece itself at that position gets a remove_tempo, added only once.
  for (int t = 0; t < score.num_tempo; ++t)
    if (rat_cmp(score.tempo[t].wholerat, p) == 0 && score.tempo[t].from_piece) add_once(markup, "remove_tempo", p);
  ++markup->changes;
  return "";
}

RAT beat_at(RAT position) {
  const RAT beat = score.measure[measure_of(position)].beat;
  // A measure without a valid beat falls back to a quarter note, 1/4.
  return beat.den > 0 && beat.num > 0 ? beat : RAT{1, 4};
}

std::string beat_text(RAT beat) { return std::to_string(beat.num) + "/" + std::to_string(beat.den); }

bool read_beat(const std::string& text, RAT* beat) {
  int num = 0, den = 0;
  char slash = 0, extra = 0;
  // The trailing %c must not match: "3/8" and "3 / 8" read, while "3/8x" and "3 8" do not; num is
  // limited to 1..64 and den to 1..256.
  if (std::sscanf(text.c_str(), " %d %c %d %c", &num, &slash, &den, &extra) != 3 || slash != '/' || num <= 0 ||
      den <= 0 || num > 64 || den > 256)
    return false;
  *beat = rat_make(num, den);
  return true;
}

std::string markup_save(const MARKUP& markup) {
  if (markup.changes == 0) return NO_CHANGES;
  if (!write_hand_mark_list(markup.marks.data(), static_cast<int>(markup.marks.size())))
    return "Couldn't write " + marks_path();
  return "";
}

// Deletes the player's ".hnd"; false when removal fails, which includes there being no file.
bool markup_revert() { return std::remove(marks_path().c_str()) == 0; }

std::string player_marks_text() {
  std::istringstream in = text_stream(marks_path());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string reload_with_marks(const std::string& previous) {
  std::string why;
  try {
    // A false return reports score.failure; a Stop thrown while loading is caught and reported the
    // same way.
    if (load_selected_piece()) return "";
    why = std::string("Couldn't read score: ") + score.failure;
  } catch (const Stop& stop) {
    // A mark the piece cannot hold must not end the program: the marks
    // saved before are put back below.
    why = std::string("Couldn't read score: ") + stop.what();
  }
  log_line("%s; the marks saved before are back", why.c_str());
  // An empty previous text means there was no marks file before, so the file is deleted rather
  // than written empty.
  if (previous.empty()) {
    std::remove(marks_path().c_str());
  } else {
    AtomicFile out;
    if (out.open(marks_path())) {
      std::fputs(previous.c_str(), out.file());
      out.commit();
    }
  }
  // The second load's result is not checked; the message returned is the first failure.
  load_selected_piece();
  return why;
}
