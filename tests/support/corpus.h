// The recordings with ground truth, as tests and benchmarks read them: the
// corpus folder, a piece's note table and its audio at 8 kHz.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// $TEMBROOK_CORPUS when set and not empty, else the folder beside the
// source tree.
std::string corpus_dir();

// One row of a notes.tsv, its fields as written (a missing one is "").
struct NoteRow {
  std::string line;
  std::string part, pitch, score_sec, audio_sec_tapped, audio_sec_gt;
};

// The rows after the header, in order; the header itself in `header` when
// asked for. No rows when the file cannot be read.
std::vector<NoteRow> read_note_rows(const std::string& tsv_path, std::string* header = nullptr);

// The violin rows of a notes.tsv, in order.
struct CorpusNote {
  int pitch;
  double score_secs;  // onset in the score
  double onset_secs;  // onset in the recording; -1 where unknown
};
std::vector<CorpusNote> corpus_violin_notes(const std::string& tsv_path);

// A file at 8 kHz through a windowed-sinc low-pass at 3.6 kHz, the first
// channel of any rate that is a multiple of 8000; empty when unreadable.
std::vector<int16_t> read_at_8k(const std::string& path);

// A 48 kHz mono file reduced to 8 kHz as the recording path reduces the
// soloist; empty when it cannot be read or is of another format.
std::vector<int16_t> read_soloist_8k(const std::string& path);
