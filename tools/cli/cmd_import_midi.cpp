// tembrook-cli import-midi: a piece folder from a score file (MIDI or MusicXML).
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/progress.h"
#include "app/piece_import.h"

namespace {


// Accepts only a whole decimal number from 0 to 65535: "7" gives 7, while "", "7x" and "70000" are
// refused. strtol skips leading white space, so " 7" is still taken as 7.
bool read_int(const std::string& text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 65535) return false;
  *out = static_cast<int>(v);
  return true;
}

// Splits at each comma and reads every piece with read_int, so "2,5" appends 2 and 5. Empty text,
// a trailing comma ("2,") or any piece that is not a number makes it return false. The numbers
// read before a failure are left in the output.
bool read_list(const std::string& text, std::vector<int>* out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    int v;
    if (!read_int(text.substr(start, comma - start), &v)) return false;
    out->push_back(v);
    start = comma + 1;
  }
  return !out->empty();
}

std::string parts_text(const std::vector<int>& parts) {
  std::string s;
  for (int p : parts) s += (s.empty() ? "" : ", ") + std::to_string(p);
  return s;
}

}  // namespace

// Defined with piece-info; import-midi calls it at the end to show the new piece as the loader
// reads it.
int cmd_piece_info(const std::vector<std::string>& words);

int cmd_import_midi(const std::vector<std::string>& words) {
  Args args(words, {"replace"});
  MIDI_IMPORT req;
  auto tag = args.option("tag");
  auto solo = args.option("solo-track");
  if (const std::string why =
          args.problem(1, 1, {"tag", "solo-track", "accomp-tracks", "title", "orchestra", "orchestra-times", "replace"});
      !why.empty())
    return usage_error("import-midi", why);
  req.midi_path = args.positional()[0];
  if (!solo) {
    // Which part is the soloist's is the user's to say; the parts are shown to choose from.
    MIDI_FILE score = read_score_file(req.midi_path);
    std::printf("parts of %s:\n%s", req.midi_path.c_str(), parts_listing(score).c_str());
    std::fprintf(stderr, "import-midi: choose the solo part with --solo-track (its number or name)\n");
    return 2;
  }
  if (!tag) return usage_error("import-midi", "--tag is needed");
  // A --solo-track that read_int refuses is taken as a part name: "3" sets part 3, while "Violin"
  // or "70000" set solo_part_name.
  if (!read_int(*solo, &req.solo_part)) req.solo_part_name = *solo;
  // If any entry of the list is not a number, the whole list is taken as names. For "2,Flute",
  // read_list has already pushed 2 and then fails on "Flute", so the numbers are cleared and the
  // names become "2" and "Flute".
  if (auto list = args.option("accomp-tracks"); list && !read_list(*list, &req.accomp_parts)) {
    req.accomp_parts.clear();
    for (size_t start = 0; start <= list->size();) {
      // find returns npos when no comma is left; min turns that into the end of the text, so the
      // last name runs to the end.
      size_t comma = std::min(list->find(',', start), list->size());
      req.accomp_part_names.push_back(list->substr(start, comma - start));
      start = comma + 1;
    }
  }
  req.tag = *tag;
  req.title = args.option("title").value_or("");
  req.orchestra_audio = args.option("orchestra").value_or("");
  req.orchestra_times = args.option("orchestra-times").value_or("");
  req.replace = args.flag("replace");
  // The bar is only fed when an orchestra recording is imported. The lambda captures the pointer
  // by reference, and the line is reset only after import_midi_piece has returned.
  auto progress = std::make_unique<ProgressLine>("import-midi");
  if (!req.orchestra_audio.empty())
    req.progress = [&](const std::string& step, double done) { progress->bar(done, step); };

  MIDI_IMPORT_RESULT r = import_midi_piece(req);
  progress.reset();  // the line goes before the report
  const PIECE_LAYOUT& l = r.layout;
  // In a format 0 file every part is a channel of the single track, so the report names the parts
  // as channels.
  const char* part_word = r.midi.format == 0 ? "channel" : "track";
  std::printf("imported %s (format %d, %d ticks per quarter)\n", req.midi_path.c_str(),
              r.midi.format, r.midi.division);
  std::printf("piece %s: \"%s\" in %s\n", req.tag.c_str(), r.title.c_str(), r.folder.c_str());
  std::printf("solo: %s %d, %d notes; accompaniment: %ss %s, %d notes\n", part_word, l.solo_part,
              l.num_solo_notes, part_word, parts_text(l.accomp_parts).c_str(), l.num_accomp_notes);
  std::printf("measures: %zu, pickup %d/%d; tempo changes: %zu\n", l.bars.size(), l.pickup.num,
              l.pickup.den, l.tempos.size());
  if (r.midi.dropped_notes > 0)
    std::printf("dropped %d notes released where they began\n", r.midi.dropped_notes);
  std::fputs(orchestra_import_report(r).c_str(), stdout);
  // What the loader makes of the piece, from where it now lies.
  std::fflush(stdout);
  return cmd_piece_info({r.folder});
}
