#include "engine/import/piece_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/atomic_file.h"
#include "engine/core/stop.h"
#include "engine/score/positions.h"

namespace {

// Stops with the system's reason, naming the file as the user will know it
// (the piece folder is written under a hidden name first).
class TextFile {
 public:
  TextFile(std::string path, std::string shown) : path_(std::move(path)), shown_(std::move(shown)) {
    file_ = create_new_file(path_);
    if (!file_) stop_program("couldn't write %s: %s", shown_.c_str(), std::strerror(errno));
  }
  ~TextFile() {
    if (file_) std::fclose(file_);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  FILE* get() const { return file_; }

  void close() {
    int error = std::ferror(file_) ? errno : 0;
    if (std::fclose(file_) != 0 && !error) error = errno ? errno : EIO;
    file_ = nullptr;
    if (error) stop_program("couldn't write %s: %s", shown_.c_str(), std::strerror(error));
  }

 private:
  std::string path_;
  std::string shown_;
  FILE* file_ = nullptr;
};

// The first column names the event for a reader of the file; the loader
// does not use it. It must stay one word.
void write_events(const PIECE_LAYOUT& l, const std::vector<PIECE_EVENT>& events,
                  const std::string& path, const std::string& shown) {
  TextFile f(path, shown);
  for (const PIECE_EVENT& e : events) {
    std::string name = position_text(l, e.pos) + "_" + pitch_name(e.pitch).c_str();
    std::fprintf(f.get(), "%s %d/%d %x %d %d\n", name.c_str(), e.pos.num, e.pos.den, e.status,
                 e.pitch, e.velocity);
  }
  f.close();
}

std::string parts_text(const std::vector<int>& parts) {
  std::string s;
  for (int p : parts) s += (s.empty() ? "" : ",") + std::to_string(p);
  return s;
}

}  // namespace

void write_piece_files(const PIECE_LAYOUT& l, const std::string& folder, const std::string& tag,
                       const std::string& title, const std::string& shown_folder) {
  std::string stem = folder + tag;
  std::string shown = (shown_folder.empty() ? folder : shown_folder) + tag;
  {
    TextFile f(stem + ".nam", shown + ".nam");
    std::fprintf(f.get(), "%s\n", title.c_str());
    f.close();
  }
  {
    // Read as "key = value" triples; values stay single words.
    TextFile f(stem + ".info", shown + ".info");
    std::fprintf(f.get(), "pickup = %d/%d\n", l.pickup.num, l.pickup.den);
    std::fprintf(f.get(), "solo_part = %d\n", l.solo_part);
    std::fprintf(f.get(), "accomp_parts = %s\n", parts_text(l.accomp_parts).c_str());
    // Where position 0 lies in the MIDI file, so that truth tables timed
    // in the file's seconds can be matched to the piece's notes.
    std::fprintf(f.get(), "lead_in_secs = %.6f\n", l.lead_in_secs);
    f.close();
  }
  {
    TextFile f(stem + ".bar", shown + ".bar");
    if (l.pickup.num != 0) std::fprintf(f.get(), "pickup = %d/%d\n", l.pickup.num, l.pickup.den);
    for (size_t i = 0; i < l.bars.size(); ++i)
      std::fprintf(f.get(), "%zu %d/%d\n", i + 1, l.bar_meters[i].first, l.bar_meters[i].second);
    f.close();
  }
  {
    // One tab on the first line selects the position-as-fraction form.
    TextFile f(stem + ".tch", shown + ".tch");
    for (const PIECE_TEMPO& t : l.tempos)
      std::fprintf(f.get(), "%d/%d\t1/4 = %.4f\n", t.pos.num, t.pos.den, t.quarter_bpm);
    f.close();
  }
  write_events(l, l.solo, stem + ".solo", shown + ".solo");
  write_events(l, l.accomp, stem + ".acc", shown + ".acc");
}
