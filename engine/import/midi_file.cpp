/*
 * Parses a Standard MIDI File into a MIDI_FILE. parse_midi_bytes checks the header, then hands
 * each MTrk chunk to read_track through its own Reader bounded by that chunk, so a track cannot
 * read into the next. read_track pairs note-ons with note-offs per track and collects tempos, time
 * signatures, track names and first program changes into the shared MIDI_FILE. Afterwards notes of
 * no length are dropped, notes are sorted, and the tempo and signature lists are reduced to one
 * entry a tick with one at tick 0. Every malformed read ends in Reader::fail, which stops the
 * program.
 */
#include "engine/import/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "engine/core/read_file.h"
#include "engine/core/stop.h"

namespace {

// A cursor over the file that refuses to step outside [pos, end).
struct Reader {
  // A reference: the Reader must not outlive the name it was given.
  const std::string& name;
  const uint8_t* bytes;
  size_t pos;
  // Exclusive bound; every read keeps pos at or below it.
  size_t end;

  [[noreturn]] void fail(size_t at, const char* what) const {
    stop_program("%s: byte %zu: %s", name.c_str(), at, what);
  }

  void need(size_t n, const char* what) const {
    // Written as end - pos so that a large n, such as a 32-bit length read from the file, cannot
    // wrap a sum.
    if (end - pos < n) fail(pos, what);
  }

  uint8_t byte(const char* what) {
    need(1, what);
    return bytes[pos++];
  }

  // Big-endian, as the format stores numbers: bytes 00 00 01 E0 give 480.
  uint32_t be(int n, const char* what) {
    need(static_cast<size_t>(n), what);
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | bytes[pos++];
    return v;
  }

  // Variable-length quantity: at most four bytes, seven bits each.
  uint32_t vlq(const char* what) {
    size_t start = pos;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = byte(what);
      // Seven bits at a time, high bit set meaning more follow: 81 00 gives (1 << 7) | 0 = 128.
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    // fail never returns, so no value is needed after the loop.
    fail(start, "variable-length number longer than four bytes");
  }

  void skip(uint32_t n, const char* what) {
    need(n, what);
    pos += n;
  }
};

struct TrackState {
  int track;
  // Indices into midi.notes rather than pointers, which stay valid while notes grows; each list
  // holds the open notes of one (channel, pitch), oldest first.
  std::map<std::tuple<int, int>, std::vector<size_t>> held;  // (channel, pitch) -> open notes
};

void note_on(MIDI_FILE& midi, TrackState& t, int channel, int pitch, int velocity, int64_t tick) {
  MIDI_NOTE n;
  n.track = t.track;
  n.channel = channel;
  n.pitch = pitch;
  n.velocity = velocity;
  n.on_tick = tick;
  // Open until a note-off or the track's end gives it a tick.
  n.off_tick = -1;
  // The current size is the index the note receives on the next line.
  t.held[{channel, pitch}].push_back(midi.notes.size());
  midi.notes.push_back(n);
}

// A repeated note-on of a held pitch is released by the first note-off:
// first in, first out.
void note_off(MIDI_FILE& midi, TrackState& t, int channel, int pitch, int64_t tick) {
  auto it = t.held.find({channel, pitch});
  // A note-off for a pitch that is not held is ignored.
  if (it == t.held.end() || it->second.empty()) return;
  midi.notes[it->second.front()].off_tick = tick;
  it->second.erase(it->second.begin());
}

// A General MIDI program by its family ("program 41, strings"); channel
// 10 is the drum kit whatever its program.
std::string instrument_name(int channel, int program) {
  static const char* const family[16] = {"piano",     "chromatic percussion", "organ",     "guitar",
                                         "bass",      "strings",              "ensemble",  "brass",
                                         "reed",      "pipe",                 "synth lead", "synth pad",
                                         "synth effects", "ethnic",           "percussive", "sound effects"};
  // Channel 10 counted from 0.
  if (channel == 9) return "drums";
  // Program byte 40 gives "program 41, strings", 40 / 8 = 5; the mask keeps the index within the
  // sixteen families.
  return "program " + std::to_string(program + 1) + ", " + family[(program & 0x7F) / 8];
}

void read_track(MIDI_FILE& midi, Reader& r, int track) {
  TrackState state{track, {}};
  int64_t tick = 0;
  uint8_t running = 0;
  while (r.pos < r.end) {
    tick += r.vlq("event time runs past the end of the track");
    size_t event_at = r.pos;
    uint8_t status = r.byte("event runs past the end of the track");
    // Running status: after 90 3C 40, the bytes 3E 40 are another note-on on the same channel.
    if (status < 0x80) {
      if (!running) r.fail(event_at, "data byte without a status (no running status in force)");
      status = running;
      // Stepping back lets the data byte be read again below as d1.
      --r.pos;  // the byte read is the first data byte
    }
    uint8_t kind = status & 0xF0;
    if (kind != 0xF0) {
      // Only channel messages set the running status.
      running = status;
      int channel = status & 0x0F;
      uint8_t d1 = r.byte("event runs past the end of the track");
      if (d1 & 0x80) r.fail(r.pos - 1, "status byte where a data byte belongs");
      uint8_t d2 = 0;
      // Program change (C0) and channel pressure (D0) carry one data byte; the rest carry two.
      if (kind != 0xC0 && kind != 0xD0) {
        d2 = r.byte("event runs past the end of the track");
        if (d2 & 0x80) r.fail(r.pos - 1, "status byte where a data byte belongs");
      }
      if (kind == 0xC0) {
        // A format 0 file keys parts by channel, 1 to 16; a format 1 file by track index.
        const int part = midi.format == 0 ? channel + 1 : track;
        if (!midi.part_instruments.count(part)) midi.part_instruments[part] = instrument_name(channel, d1);
      }
      // A note-on of velocity 0 counts as a note-off.
      if (kind == 0x90 && d2 > 0)
        note_on(midi, state, channel, d1, d2, tick);
      else if (kind == 0x80 || kind == 0x90)
        note_off(midi, state, channel, d1, tick);
    } else if (status == 0xF0 || status == 0xF7) {
      r.skip(r.vlq("sysex length runs past the end of the track"),
             "sysex data runs past the end of the track");
    } else if (status == 0xFF) {
      uint8_t type = r.byte("meta event runs past the end of the track");
      uint32_t len = r.vlq("meta event length runs past the end of the track");
      size_t data_at = r.pos;
      // Checked before d points at the data, so the reads below stay in the chunk.
      r.need(len, "meta event data runs past the end of the track");
      const uint8_t* d = r.bytes + data_at;
      // End of track: bytes after it in the chunk are not read, since the caller resumes at the
      // chunk's end; end_tick is updated here because the break passes the update below.
      if (type == 0x2F) {
        r.pos += len;
        if (tick > midi.end_tick) midi.end_tick = tick;
        break;
      }
      if (type == 0x51) {
        if (len != 3) r.fail(event_at, "tempo event whose length is not 3");
        // 24 bits of microseconds a quarter: 07 A1 20 is 500000, 120 beats a minute.
        int32_t usecs = (d[0] << 16) | (d[1] << 8) | d[2];
        if (usecs == 0) r.fail(event_at, "tempo of 0 microseconds per quarter note");
        midi.tempos.push_back({tick, usecs});
      } else if (type == 0x58) {
        if (len < 2) r.fail(event_at, "time signature shorter than 2 bytes");
        // The denominator is stored as a power of two up to 6: 6/8 arrives as 06 03 and is kept as
        // den 8, and the largest accepted is 64.
        if (d[0] == 0 || d[1] > 6) r.fail(event_at, "impossible time signature");
        midi.time_sigs.push_back({tick, d[0], 1 << d[1]});
      } else if (type == 0x03 && midi.track_names[track].empty()) {
        midi.track_names[track].assign(reinterpret_cast<const char*>(d), len);
      }
      r.pos += len;
    } else {
      r.fail(event_at, "status byte that has no place in a file");
    }
    if (tick > midi.end_tick) midi.end_tick = tick;
  }
  // Notes still held when the track ends sound to its end.
  for (auto& [key, open] : state.held)
    for (size_t i : open) midi.notes[i].off_tick = tick;
}

template <class T>
void sort_by_tick_keep_last(std::vector<T>& v, const T& at_zero) {
  std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.tick < b.tick; });
  // Of several changes at one tick the last written holds.
  std::vector<T> out;
  for (const T& x : v) {
    if (!out.empty() && out.back().tick == x.tick)
      out.back() = x;
    else
      out.push_back(x);
  }
  if (out.empty() || out.front().tick != 0) out.insert(out.begin(), at_zero);
  v = std::move(out);
}

}  // namespace

MIDI_FILE parse_midi_bytes(const std::string& name, const uint8_t* bytes, size_t size) {
  MIDI_FILE midi;
  midi.path = name;
  Reader r{name, bytes, 0, size};
  // Eight bytes cover the "MThd" tag and the header length.
  r.need(8, "file too short for a MIDI header");
  if (std::memcmp(bytes, "MThd", 4) != 0) r.fail(0, "not a Standard MIDI File (no MThd)");
  r.pos = 4;
  uint32_t header_len = r.be(4, "header length missing");
  if (header_len < 6) r.fail(4, "header chunk shorter than 6 bytes");
  // Compared with what remains, not by adding, so a huge length cannot wrap; a header longer than
  // 6 bytes has its extra bytes skipped.
  if (header_len > size - r.pos) r.fail(4, "header chunk runs past the end of the file");
  size_t header_end = r.pos + header_len;
  midi.format = static_cast<int>(r.be(2, "header"));
  midi.num_tracks = static_cast<int>(r.be(2, "header"));
  uint32_t division = r.be(2, "header");
  if (midi.format > 1) r.fail(8, "only formats 0 and 1 are read");
  if (midi.num_tracks == 0) r.fail(10, "no tracks");
  if (midi.format == 0 && midi.num_tracks != 1) r.fail(10, "format 0 with more than one track");
  // The high bit of the division selects time-code timing.
  if (division & 0x8000) r.fail(12, "time-code (SMPTE) timing is not supported");
  if (division == 0) r.fail(12, "zero ticks per quarter note");
  midi.division = static_cast<int>(division);
  midi.track_names.assign(static_cast<size_t>(midi.num_tracks), "");
  r.pos = header_end;

  int track = 0;
  // Only MTrk chunks count toward num_tracks; other chunks are skipped, and running out of bytes
  // before num_tracks tracks stops.
  while (track < midi.num_tracks) {
    if (r.pos >= size) {
      char what[96];
      std::snprintf(what, sizeof what, "the header announces %d tracks, the file holds %d",
                    midi.num_tracks, track);
      r.fail(r.pos, what);
    }
    size_t chunk_at = r.pos;
    r.need(8, "chunk header runs past the end of the file");
    bool is_track = std::memcmp(bytes + r.pos, "MTrk", 4) == 0;
    r.pos += 4;
    uint32_t len = r.be(4, "chunk length");
    if (len > size - r.pos) {
      char what[96];
      std::snprintf(what, sizeof what, "chunk of %u bytes runs past the end of the file", len);
      r.fail(chunk_at, what);
    }
    size_t chunk_end = r.pos + len;
    if (is_track) {
      // A Reader of its own whose end is the chunk's end, so a track's lengths are checked against
      // its own chunk.
      Reader tr{name, bytes, r.pos, chunk_end};
      read_track(midi, tr, track);
      ++track;
    }
    r.pos = chunk_end;  // unknown chunk types are skipped, as the format asks
  }

  auto& notes = midi.notes;
  size_t kept = 0;
  // Notes ending at or before their start are compacted away in place, order kept, and counted in
  // dropped_notes.
  for (const MIDI_NOTE& n : notes)
    if (n.off_tick > n.on_tick) notes[kept++] = n;
  midi.dropped_notes = static_cast<int>(notes.size() - kept);
  notes.resize(kept);
  std::stable_sort(notes.begin(), notes.end(), [](const MIDI_NOTE& a, const MIDI_NOTE& b) {
    return std::tie(a.on_tick, a.track, a.pitch) < std::tie(b.on_tick, b.track, b.pitch);
  });
  // Defaults when the file sets none at tick 0: 500000 microseconds a quarter (120 beats a minute)
  // and 4/4.
  sort_by_tick_keep_last(midi.tempos, MIDI_TEMPO{0, 500000});
  sort_by_tick_keep_last(midi.time_sigs, MIDI_TIME_SIG{0, 4, 4});
  return midi;
}

MIDI_FILE read_midi_file(const std::string& path) {
  FILE* f = open_to_read(path.c_str(), "rb");
  if (!f) stop_program("couldn't open %s", path.c_str());
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) bytes.insert(bytes.end(), buf, buf + n);
  // ferror tells a failed read from a plain end of file, both of which end the loop.
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) stop_program("couldn't read %s", path.c_str());
  return parse_midi_bytes(path, bytes.data(), bytes.size());
}

// Sums the tempo segments before `tick`, each its ticks times microseconds a quarter over the
// division. With division 480 and 500000 from tick 0, tick 960 gives 1.0 s; add 250000 at tick 480
// and it gives 0.5 + 0.25 = 0.75 s. A tick at or before 0 gives 0; it relies on tempos being
// sorted from tick 0, as parse_midi_bytes leaves them.
double midi_tick_seconds(const MIDI_FILE& midi, int64_t tick) {
  double secs = 0;
  for (size_t i = 0; i < midi.tempos.size(); ++i) {
    int64_t from = midi.tempos[i].tick;
    if (from >= tick) break;
    // A segment ends at the next change or at `tick`, whichever comes first; the last tempo runs
    // to `tick`.
    int64_t to = i + 1 < midi.tempos.size() ? std::min(tick, midi.tempos[i + 1].tick) : tick;
    secs +=
        static_cast<double>(to - from) * midi.tempos[i].usecs_per_quarter * 1e-6 / midi.division;
  }
  return secs;
}
