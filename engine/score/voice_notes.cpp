// Accompaniment voice notes: each sounding pitch of each accompaniment
// note, the handle by which velocities are set and doubled notes found.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"
#include "engine/score/writable_score.h"

// Rebuilds the voice notes from scratch. Every event's note link is first cleared to -1, so events
// that are not sounding note-ons keep -1. Each sounding note-on of each accompaniment note then
// gets one voice note, and the event and the voice note point at each other by index.
int make_voice_notes() {
  writable_score.num_voice_notes = 0;
  for (int i = 0; i < writable_score.num_events; ++i) writable_score.event[i].note = -1;
  for (int a = 0; a < score.num_accomp; ++a) {
    const ACCOMP_NOTE& note = score.accomp[a];
    for (int k = note.events; k < note.events + note.num_events; ++k) {
      EVENT& e = writable_score.event[k];
      if (!is_sounding_note_on(e.status, e.data2)) continue;
      // The check fails one short of capacity, so at most MAX_ACCOMP_VOICE_NOTES - 1 voice notes
      // are made. The ones already made are kept.
      if (score.num_voice_notes + 1 >= MAX_ACCOMP_VOICE_NOTES)
        return load_failed("farewell friend");
      ACCOMP_VOICE_NOTE& v = writable_score.voice_note[writable_score.num_voice_notes];
      v = ACCOMP_VOICE_NOTE{};
      v.pitch = e.data1;
      v.time = note.time;
      v.wholerat = note.wholerat;
      // snprintf truncates a tag longer than the field, and read_velocities matches lines against
      // this stored text.
      std::snprintf(v.tag, sizeof v.tag, "%s", note_tag(e.data1, note.wholerat).c_str());
      v.event = k;
      e.note = writable_score.num_voice_notes++;
    }
  }
  return 1;
}

// Works on the accompaniment notes' own events, so that it can run before
// the voice notes exist: one line per extra attack of a pitch at one time.
void report_doubled_notes() {
  for (int a = 0; a < score.num_accomp; ++a) {
    const ACCOMP_NOTE& note = score.accomp[a];
    // Attacks are counted per accompaniment note, so the same pitch sounding in two different
    // notes is not reported.
    int attacks[256] = {};
    for (int k = note.events; k < note.events + note.num_events; ++k) {
      const EVENT& e = score.event[k];
      if (is_sounding_note_on(e.status, e.data2)) ++attacks[e.data1];
    }
    // A pitch attacked n times logs n - 1 lines; for example, three attacks give two lines.
    for (int p = 0; p < 256; ++p)
      for (int extra = 1; extra < attacks[p]; ++extra)
        log_line("multiple %s's in measure %d", pitch_name(p).c_str(), measure_of(note.wholerat));
  }
}

// A missing file is not an error: it returns 1 and every event keeps its velocity.
int read_velocities(const char* stem) {
  PiecePath path = piece_file(stem, ".vel");
  PieceFile file;
  if (!file.open(path.c_str())) {
    log_line("couldn't find %s using default velocities ", path.c_str());
    return 1;
  }
  std::unordered_map<std::string, int> by_tag;
  by_tag.reserve(static_cast<size_t>(score.num_voice_notes));
  // Filling from the last voice note down means the lowest index holds the entry when two voice
  // notes share a tag.
  for (int i = score.num_voice_notes - 1; i >= 0; --i) by_tag[score.voice_note[i].tag] = i;

  while (file.next()) {
    int velocity = 0;
    // One malformed line, or a velocity outside 1 to 127, ends the whole read, and velocities set
    // by earlier lines stay.
    if (file.num_words() != 2 || !read_int(file.word(1), &velocity) || velocity < 1 ||
        velocity > 127)
      return file.bad_line("expected a note tag and a velocity from 1 to 127");
    auto found = by_tag.find(file.word(0));
    if (found == by_tag.end()) {
      log_line("no match for %s in read_midi_velocities()", file.word(0));
      continue;
    }
    EVENT& e = writable_score.event[writable_score.voice_note[found->second].event];
    // A voice note only ever points at a sounding note-on, so finding anything else stops the
    // program.
    if (!is_sounding_note_on(e.status, e.data2)) stop_program("yoikes");
    e.data2 = static_cast<uint8_t>(velocity);
  }
  // 0 when reading the file failed partway.
  return !file.failed();
}
