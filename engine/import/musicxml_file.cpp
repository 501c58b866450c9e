/*
 * Reads a MusicXML score, either plain text or compressed as a ZIP archive, into a MIDI_FILE whose
 * timing is already played out. read_musicxml_file unzips the bytes when they start with a ZIP
 * signature and passes the text to parse_musicxml_text. The parser first reads repeat and volta
 * marks from the first part's barlines, and playing_order turns them into the sequence of measures
 * as played. Then every part is walked once to collect note offsets, measure lengths, meters,
 * tempos and fermatas in per-measure ticks. These are laid along the played order to give absolute
 * ticks for time signatures, notes (ties merged) and tempo changes.
 */
#include "engine/import/musicxml_file.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "engine/core/read_file.h"
#include "engine/core/stop.h"

namespace {

// Ticks per quarter: divisible by every usual MusicXML division (2 to 16,
// triplets, quintuplets, septuplets).
constexpr int TICKS_PER_QUARTER = 3360 * 3;
// Used only when the score has no tempo at all, and set at tick 0.
constexpr double DEFAULT_QUARTER_BPM = 120;

// Through the read guard: a FIFO named for import is refused, not waited on.
std::string read_all(const std::string& path) {
  std::string bytes;
  // Files over 512 MiB (512 << 20 bytes), or files that cannot be read, stop the program with the
  // cannot_read message.
  if (!read_text_file(path, &bytes, size_t{512} << 20)) stop_program("%s", cannot_read(path).c_str());
  return bytes;
}

// The score inside a compressed MusicXML file (its bytes): the one
// META-INF/container.xml names, else the first .xml or .musicxml outside
// META-INF.
std::string unzip_score(const std::string& path, const std::string& bytes) {
  // The buffer source points into `bytes` without copying it, so `bytes` must outlive the archive;
  // the caller's string lives until this returns.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  // Once zip_open_from_source succeeds, the archive owns the source. It is freed here only when
  // opening failed.
  if (source && !archive) zip_source_free(source);
  zip_error_fini(&error);
  if (!archive) stop_program("%s: the compressed MusicXML file is damaged (not a readable ZIP archive)", path.c_str());
  // Reads one entry whole. It fails for a missing entry, one with no known size, one over 512 MiB,
  // or a short read.
  auto entry_text = [&](const char* name, std::string* out) {
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    if (st.size > (512u << 20)) return false;
    zip_file_t* f = zip_fopen(archive, name, 0);
    if (!f) return false;
    out->resize(st.size);
    zip_int64_t got = zip_fread(f, out->data(), st.size);
    zip_fclose(f);
    return got == static_cast<zip_int64_t>(st.size);
  };
  std::string root_name, container, score;
  // The first rootfile element anywhere in container.xml gives the path. A missing container,
  // unparsable XML or an absent full-path attribute leaves root_name empty, so the entry scan
  // below runs instead.
  if (entry_text("META-INF/container.xml", &container)) {
    pugi::xml_document doc;
    if (doc.load_string(container.c_str()))
      root_name = doc.select_node("//rootfile").node().attribute("full-path").value();
  }
  if (root_name.empty()) {
    zip_int64_t n = zip_get_num_entries(archive, 0);
    // The scan follows archive index order and stops at the first match. The size check skips a
    // bare name such as ".xml".
    for (zip_int64_t i = 0; i < n && root_name.empty(); ++i) {
      std::string name = zip_get_name(archive, i, 0) ? zip_get_name(archive, i, 0) : "";
      // rfind at position 0 is a prefix test, so every entry under META-INF/ is skipped.
      if (name.rfind("META-INF/", 0) == 0) continue;
      if (name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".musicxml"))) root_name = name;
    }
  }
  // The archive is closed before any stop, and the score bytes have already been copied into
  // `score`.
  bool ok = !root_name.empty() && entry_text(root_name.c_str(), &score);
  zip_close(archive);
  if (!ok) stop_program("%s: the compressed MusicXML file is damaged (no score could be read from it)", path.c_str());
  return score;
}

// Any other character gives -1. This includes the '\0' of an empty step, and the parser stops on
// it.
int step_semitone(char step) {
  switch (step) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
  }
  return -1;
}

// Quarters per minute from a metronome mark's beat unit.
double quarters_per_beat(const std::string& unit, bool dotted) {
  static const std::map<std::string, double> length = {
      {"whole", 4}, {"half", 2}, {"quarter", 1}, {"eighth", 0.5}, {"16th", 0.25}, {"breve", 8}};
  auto it = length.find(unit);
  double q = it == length.end() ? 1 : it->second;
  return dotted ? q * 1.5 : q;
}

// Repeat and volta marks for one measure index, taken from the first part only.
struct MEASURE_INFO {
  bool forward_repeat = false;
  int backward_times = 0;  // 0: no backward repeat here; else times the section plays
  std::set<int> endings;   // the passes this measure plays in (empty: all)
};

// Collects every integer in the ending's number attribute, skipping other characters one at a
// time: "1, 2" gives {1, 2}. Empty text gives an empty set, which playing_order treats as playing
// on every pass.
std::set<int> ending_numbers(const char* text) {
  std::set<int> out;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    out.insert(static_cast<int>(v));
    p = end;
  }
  return out;
}

// The measures in the order they are played: repeats taken, each volta on
// its own pass.
std::vector<int> playing_order(const std::vector<MEASURE_INFO>& info) {
  std::vector<int> order;
  int start = 0, pass = 1;
  std::set<int> done_backward;
  const int n = static_cast<int>(info.size());
  // The 100000 cap bounds the output even if the repeat marks never let the walk finish.
  for (int i = 0; i < n && order.size() < 100000;) {
    if (info[i].forward_repeat && (order.empty() || start != i)) {
      if (pass == 1) start = i;
    }
    // A skipped volta measure is never pushed, so a backward repeat on it is not acted on.
    if (!info[i].endings.empty() && !info[i].endings.count(pass)) {
      ++i;
      continue;
    }
    order.push_back(i);
    if (info[i].backward_times > 0 && pass < info[i].backward_times) {
      ++pass;
      i = start;
      continue;
    }
    // The last pass of a section resets the pass count, so later voltas number from 1 again.
    if (info[i].backward_times > 0) {
      pass = 1;
      start = i + 1;
    }
    ++i;
  }
  return order;
}

}  // namespace

// Decides from at most the first 512 bytes. A file that cannot be opened leaves `start` empty, and
// every test below then fails, so it returns false.
bool looks_like_musicxml(const std::string& path) {
  FILE* in = open_to_read(path, "rb");
  std::string start(512, '\0');
  if (in) {
    start.resize(std::fread(start.data(), 1, start.size(), in));
    std::fclose(in);
  }
  // With fewer than 4 bytes, the comparisons run against four zero bytes instead, so none of the
  // signatures match.
  const char* head = start.size() >= 4 ? start.c_str() : "\0\0\0\0";
  // "MThd" begins a Standard MIDI File, and "RIFF" a RIFF container; both are left to the MIDI
  // reader.
  if (std::memcmp(head, "MThd", 4) == 0 || std::memcmp(head, "RIFF", 4) == 0) return false;
  // Any ZIP archive counts as compressed MusicXML without looking inside it.
  if (std::memcmp(head, "PK\x03\x04", 4) == 0) return true;
  // Text: XML after an optional byte order mark and white space.
  return start.find("<?xml") != std::string::npos || start.find("<score-partwise") != std::string::npos ||
         start.find("<!DOCTYPE score-partwise") != std::string::npos;
}

MIDI_FILE read_musicxml_file(const std::string& path) {
  std::string bytes = read_all(path);
  // compare gives nonzero when the file is shorter than 4 bytes, so short files are parsed as
  // text.
  std::string text = bytes.compare(0, 4, "PK\x03\x04") == 0 ? unzip_score(path, bytes) : std::move(bytes);
  return parse_musicxml_text(path, text);
}

MIDI_FILE parse_musicxml_text(const std::string& name, const std::string& text) {
  pugi::xml_document doc;
  // Parses with the buffer's explicit size, so the text need not be null-terminated.
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed)
    stop_program("%s: not readable as XML (%s at byte %lld)", name.c_str(), parsed.description(),
                 static_cast<long long>(parsed.offset));
  pugi::xml_node root = doc.child("score-partwise");
  if (!root) {
    if (doc.child("score-timewise"))
      stop_program("%s: a timewise MusicXML score; export it part by part (score-partwise)", name.c_str());
    stop_program("%s: not a MusicXML score (no score-partwise)", name.c_str());
  }

  MIDI_FILE midi;
  midi.path = name;
  midi.format = 1;
  // All durations are rescaled from each part's own divisions to this fixed tick rate.
  midi.division = TICKS_PER_QUARTER;
  // Track 0 (tempo and meter) carries the title, as a MIDI file's does.
  std::string title = root.child("work").child_value("work-title");
  if (title.empty()) title = root.child_value("movement-title");
  midi.track_names.push_back(title);
  // Maps a part id to its track. Numbers start at 1 because track 0's name was pushed first.
  std::map<std::string, int> track_of;
  for (pugi::xml_node sp : root.child("part-list").children("score-part")) {
    const int track = static_cast<int>(midi.track_names.size());
    track_of[sp.attribute("id").value()] = track;
    midi.track_names.push_back(sp.child_value("part-name"));
    std::string instrument = sp.child("score-instrument").child_value("instrument-name");
    // An instrument is recorded only when the part names one.
    if (!instrument.empty()) midi.part_instruments[track] = instrument;
  }
  std::vector<pugi::xml_node> parts;
  for (pugi::xml_node p : root.children("part")) parts.push_back(p);
  if (parts.empty()) stop_program("%s: the score has no parts", name.c_str());

  // Repeats and voltas, from the first part (every part carries them).
  std::vector<pugi::xml_node> first_measures;
  // The first part's measure count fixes num_measures; measures beyond it in other parts are
  // ignored.
  for (pugi::xml_node m : parts[0].children("measure")) first_measures.push_back(m);
  std::vector<MEASURE_INFO> info(first_measures.size());
  for (size_t i = 0; i < first_measures.size(); ++i)
    for (pugi::xml_node bar : first_measures[i].children("barline")) {
      pugi::xml_node repeat = bar.child("repeat");
      if (repeat) {
        std::string dir = repeat.attribute("direction").value();
        if (dir == "forward") info[i].forward_repeat = true;
        // A missing times attribute, or times below 2, still plays the section twice.
        if (dir == "backward") info[i].backward_times = std::max(2, repeat.attribute("times").as_int(2));
      }
      pugi::xml_node ending = bar.child("ending");
      if (ending) {
        std::set<int> numbers = ending_numbers(ending.attribute("number").value());
        // A volta runs from its start to its stop or discontinue.
        std::string type = ending.attribute("type").value();
        // Marks every measure from this one on with the volta's numbers. It stops after, and
        // including, the first measure with a non-start ending barline, which may be this same
        // measure.
        if (type == "start")
          for (size_t j = i; j < first_measures.size(); ++j) {
            info[j].endings = numbers;
            bool stops = false;
            for (pugi::xml_node b : first_measures[j].children("barline"))
              if (b.child("ending") && std::string(b.child("ending").attribute("type").value()) != "start")
                stops = true;
            if (stops) break;
          }
      }
    }
  std::vector<int> order = playing_order(info);

  // Each measure's length as played (the longest of its parts), its time
  // signature, tempos and fermatas, from every part.
  const size_t num_measures = first_measures.size();
  // The longest content of each measure over all parts, in ticks.
  std::vector<int64_t> measure_ticks(num_measures, 0);
  // {0, 0} means the measure sets no time signature; the meter then carries over from before.
  std::vector<std::pair<int, int>> meter_at(num_measures, {0, 0});
  struct TIMED {
    size_t measure;
    int64_t offset;
    double quarter_bpm;
  };
  std::vector<TIMED> tempos;
  struct FERMATA {
    size_t measure;
    int64_t offset;
  };
  std::vector<FERMATA> fermatas;
  struct PART_NOTE {
    int track;
    size_t measure;
    int64_t offset, length;
    int pitch;
    bool tie_start, tie_stop;
  };
  std::vector<PART_NOTE> notes;
  for (pugi::xml_node part : parts) {
    auto found = track_of.find(part.attribute("id").value());
    // A part missing from part-list gets a new track named by its id.
    int track = found != track_of.end() ? found->second : static_cast<int>(midi.track_names.size());
    if (found == track_of.end()) {
      track_of[part.attribute("id").value()] = track;
      midi.track_names.push_back(part.attribute("id").value());
    }
    // Divisions carry from measure to measure within a part and reset to 1 for each new part.
    int divisions = 1;
    size_t index = 0;
    for (pugi::xml_node measure : part.children("measure")) {
      if (index >= num_measures) break;
      // pos is the duration cursor, longest the furthest tick reached, and last_start the start of
      // the previous note, used for chord members.
      int64_t pos = 0, longest = 0, last_start = 0;
      // Converts MusicXML durations to ticks. For example, with divisions 2, a duration of 1 (an
      // eighth) gives 1 × 10080 / 2 = 5040 ticks.
      auto ticks = [&](long long d) { return static_cast<int64_t>(d) * TICKS_PER_QUARTER / std::max(1, divisions); };
      for (pugi::xml_node e : measure.children()) {
        std::string kind = e.name();
        if (kind == "attributes") {
          if (e.child("divisions")) divisions = std::max(1, e.child("divisions").text().as_int(1));
          if (pugi::xml_node time = e.child("time"))
            meter_at[index] = {std::atoi(time.child_value("beats")), std::atoi(time.child_value("beat-type"))};
        } else if (kind == "backup") {
          // A backup cannot move the cursor before the measure's start.
          pos = std::max<int64_t>(0, pos - ticks(e.child("duration").text().as_llong()));
        } else if (kind == "forward") {
          pos += ticks(e.child("duration").text().as_llong());
        } else if (kind == "direction" || kind == "sound") {
          // Handles a sound element placed directly in the measure or inside a direction. Its
          // tempo attribute wins over a metronome mark found anywhere within the element.
          pugi::xml_node sound = kind == "sound" ? e : e.child("sound");
          double bpm = sound.attribute("tempo").as_double(0);
          if (bpm <= 0) {
            pugi::xml_node metronome = e.select_node(".//metronome").node();
            double per_minute = std::atof(metronome.child_value("per-minute"));
            if (metronome && per_minute > 0)
              bpm = per_minute * quarters_per_beat(metronome.child_value("beat-unit"), metronome.child("beat-unit-dot"));
          }
          if (bpm > 0) tempos.push_back({index, pos, bpm});
        } else if (kind == "note") {
          // Grace and cue notes neither sound nor advance the cursor.
          if (e.child("grace") || e.child("cue")) continue;
          int64_t length = ticks(e.child("duration").text().as_llong());
          // A chord member starts with the previous note and does not move the cursor.
          int64_t start = e.child("chord") ? last_start : pos;
          if (!e.child("chord")) pos += length;
          last_start = start;
          longest = std::max(longest, start + length);
          // Rests with fermatas are recorded too, since this check comes before the rest test.
          if (e.select_node("notations/fermata")) fermatas.push_back({index, start});
          pugi::xml_node pitch = e.child("pitch");
          // Rests and unpitched notes still take time but produce no note.
          if (!pitch || e.child("rest")) continue;
          int step = step_semitone(pitch.child_value("step")[0]);
          if (step < 0) stop_program("%s: a note with no step in measure %s", name.c_str(), measure.attribute("number").value());
          // Middle C is octave 4: 12 × (4 + 1) + 0 = 60. F#5 is 12 × 6 + 5 + 1 = 78. The result is
          // clamped to 0 to 127 when stored.
          int midi_pitch = 12 * (pitch.child("octave").text().as_int(4) + 1) + step +
                           static_cast<int>(std::lround(pitch.child("alter").text().as_double(0)));
          bool tie_start = false, tie_stop = false;
          for (pugi::xml_node tie : e.children("tie")) {
            std::string t = tie.attribute("type").value();
            tie_start |= t == "start";
            tie_stop |= t == "stop";
          }
          notes.push_back({track, index, start, length, std::clamp(midi_pitch, 0, 127), tie_start, tie_stop});
        }
        longest = std::max(longest, pos);
      }
      // A measure's length is the longest over all parts.
      measure_ticks[index] = std::max(measure_ticks[index], longest);
      ++index;
    }
  }
  if (notes.empty()) stop_program("%s: the score has no notes", name.c_str());

  // A measure's length: its time signature's, unless it is the pickup or
  // a measure written short (implicit).
  std::pair<int, int> meter{4, 4};
  std::vector<int64_t> length(num_measures);
  std::vector<std::pair<int, int>> meter_in(num_measures);
  for (size_t i = 0; i < num_measures; ++i) {
    // A missing or zero meter keeps the previous one, starting from 4/4.
    if (meter_at[i].first > 0 && meter_at[i].second > 0) meter = meter_at[i];
    meter_in[i] = meter;
    // Ticks in a full bar: 4/4 gives 10080 × 4 × 4 / 4 = 40320, and 6/8 gives 30240.
    int64_t full = static_cast<int64_t>(TICKS_PER_QUARTER) * 4 * meter.first / meter.second;
    bool implicit = std::string(first_measures[i].attribute("implicit").value()) == "yes";
    // Only the first measure or one marked implicit may be shorter than its meter. Longer or empty
    // measures take the full length.
    length[i] = (implicit || i == 0) && measure_ticks[i] > 0 && measure_ticks[i] < full ? measure_ticks[i] : full;
  }

  // Played out: each measure of the order at its tick.
  std::vector<std::vector<int64_t>> starts_of(num_measures);
  int64_t tick = 0;
  std::pair<int, int> written{0, 0};
  for (int m : order) {
    // starts_of[m] collects one start tick per time m is played, in playing order.
    starts_of[m].push_back(tick);
    int64_t full = static_cast<int64_t>(TICKS_PER_QUARTER) * 4 * meter_in[m].first / meter_in[m].second;
    std::pair<int, int> sig = meter_in[m];
    if (length[m] != full) {
      // A short measure: its own signature in quarters (or eighths).
      int64_t eighths = length[m] * 2 / TICKS_PER_QUARTER;
      sig = eighths % 2 == 0 ? std::pair<int, int>{static_cast<int>(eighths / 2), 4}
                             : std::pair<int, int>{static_cast<int>(eighths), 8};
    }
    // A signature is written only when it changes. The {0, 0} start means the first measure always
    // writes one.
    if (sig != written) {
      midi.time_sigs.push_back({tick, sig.first, sig.second});
      written = sig;
    }
    tick += length[m];
  }
  midi.end_tick = tick;
  // Guarantees a signature at tick 0 even when the order is empty.
  if (midi.time_sigs.empty() || midi.time_sigs[0].tick != 0) midi.time_sigs.insert(midi.time_sigs.begin(), {0, 4, 4});

  // Notes: a tie's second half lengthens its first.
  std::map<std::pair<int, int>, size_t> tied;  // (track, pitch) -> the note a tie continues
  std::vector<std::pair<int64_t, int>> onsets_in_time;
  // seen counts the earlier passes of m, so `at` is this pass's start of the measure.
  for (size_t pass = 0; pass < order.size(); ++pass) {
    size_t m = order[pass];
    int64_t at = 0;
    // This pass's start of measure m.
    size_t seen = 0;
    for (size_t q = 0; q < pass; ++q) seen += order[q] == static_cast<int>(m);
    at = starts_of[m][seen];
    for (const PART_NOTE& n : notes) {
      if (n.measure != m) continue;
      int64_t on = at + n.offset, off = on + n.length;
      auto key = std::make_pair(n.track, n.pitch);
      auto open = tied.find(key);
      // A tie-stop note merges only when a note of the same track and pitch is open and ends
      // exactly where this one begins. Otherwise it sounds as a new note.
      if (n.tie_stop && open != tied.end() && midi.notes[open->second].off_tick == on) {
        midi.notes[open->second].off_tick = off;
        // A note that both stops and starts a tie keeps the entry open for the next continuation.
        if (!n.tie_start) tied.erase(open);
        continue;
      }
      MIDI_NOTE note;
      note.track = n.track;
      // Track 1 plays on channel 0; tracks 16 and above share channel 15.
      note.channel = std::min(15, n.track - 1);
      note.pitch = n.pitch;
      note.velocity = 80;
      note.on_tick = on;
      note.off_tick = off;
      midi.notes.push_back(note);
      if (n.tie_start) tied[key] = midi.notes.size() - 1;
      onsets_in_time.push_back({on, 0});
    }
  }
  // The order is by onset, then track, then pitch; equal notes keep their creation order.
  std::stable_sort(midi.notes.begin(), midi.notes.end(), [](const MIDI_NOTE& a, const MIDI_NOTE& b) {
    if (a.on_tick != b.on_tick) return a.on_tick < b.on_tick;
    if (a.track != b.track) return a.track < b.track;
    return a.pitch < b.pitch;
  });

  // Tempos played out with the measures; a fermata's beat at half the tempo
  // until the next onset.
  std::map<int64_t, double> tempo_at_tick;
  // Each tempo mark is placed once per pass of its measure; a later mark at the same tick replaces
  // an earlier one.
  for (size_t pass = 0; pass < order.size(); ++pass) {
    size_t m = order[pass];
    size_t seen = 0;
    for (size_t q = 0; q < pass; ++q) seen += order[q] == static_cast<int>(m);
    for (const TIMED& t : tempos)
      if (t.measure == m) tempo_at_tick[starts_of[m][seen] + t.offset] = t.quarter_bpm;
  }
  // With no marks, 120 is used. When the first mark comes after tick 0, its tempo is also applied
  // from the start.
  if (tempo_at_tick.empty() || tempo_at_tick.begin()->first > 0)
    tempo_at_tick[0] = tempo_at_tick.empty() ? DEFAULT_QUARTER_BPM : tempo_at_tick.begin()->second;
  // end_tick is added so that a fermata on the last onset still has a point where its tempo
  // resumes.
  std::set<int64_t> onset_ticks;
  for (const MIDI_NOTE& n : midi.notes) onset_ticks.insert(n.on_tick);
  onset_ticks.insert(midi.end_tick);
  std::map<int64_t, double> held = tempo_at_tick;
  for (size_t pass = 0; pass < order.size(); ++pass) {
    size_t m = order[pass];
    size_t seen = 0;
    for (size_t q = 0; q < pass; ++q) seen += order[q] == static_cast<int>(m);
    for (const FERMATA& f : fermatas) {
      if (f.measure != m) continue;
      int64_t from = starts_of[m][seen] + f.offset;
      auto next = onset_ticks.upper_bound(from);
      if (next == onset_ticks.end()) continue;
      // tempo_at_tick always has tick 0, so both std::prev calls find the tempo in effect at those
      // ticks.
      auto before = std::prev(tempo_at_tick.upper_bound(from));
      auto resume = std::prev(tempo_at_tick.upper_bound(*next));
      // Example: at tempo 100, a fermata at tick 20160 with the next onset at 30240 gives 50 from
      // 20160 and 100 again from 30240.
      held[from] = before->second / 2;
      // An entry already at the next onset, a tempo mark or another fermata, is kept.
      if (!held.count(*next)) held[*next] = resume->second;
    }
  }
  for (const auto& [t, bpm] : held)
    midi.tempos.push_back({t, static_cast<int32_t>(std::lround(60e6 / bpm))});
  midi.num_tracks = static_cast<int>(midi.track_names.size());
  return midi;
}
