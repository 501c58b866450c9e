/*
 * Lists the takes of the current take folder by trying every number from 000 to 999 under the
 * current piece tag. A number is listed when its ".raw" exists or it carries a recording mark.
 * Each summary is filled from that take's files: seconds from the ".raw" size, the range and
 * alignment from the ".times", onsets from an ".atm", and the recovered note. It only reads files,
 * and the folder and tag come from the global take selection.
 */
#include "engine/takes/take_catalog.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/takes/take_recovery.h"
#include "engine/takes/take_state.h"

namespace {

constexpr double LISTENING_BYTES_PER_SEC = 8000.0 * 2;  // 16-bit samples at 8 kHz

// A missing file or anything that is not a regular file gives 0 seconds; otherwise 160000 bytes /
// 16000 gives 10 s.
double file_seconds(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
             ? static_cast<double>(st.st_size) / LISTENING_BYTES_PER_SEC
             : 0;
}

// "start_pos = X", "end_pos = Y", then "firstnote = ..." when the notes
// were placed.
void read_range(const std::string& path, TAKE_SUMMARY* take) {
  std::istringstream in = text_stream(path);
  std::string word, equals, value;
  // The reads are positional: each consumes three words whether or not the key matches, so the
  // keys are found only in this order.
  if (in >> word >> equals >> value && word == "start_pos") take->start_pos = value;
  if (in >> word >> equals >> value && word == "end_pos") take->end_pos = value;
  // A third word is needed here, and only "firstnote" counts, so a ".times" holding just the range
  // leaves aligned false.
  take->aligned = in >> word && word == "firstnote";
}

}  // namespace

std::vector<TAKE_SUMMARY> list_takes() {
  std::vector<TAKE_SUMMARY> takes;
  for (int number = 0; number < MAX_TAKES; ++number) {
    char name[TAKE_TEXT + 8];
    std::snprintf(name, sizeof name, "%s.%03d", take.tag, number);
    const bool recording = is_file(take_file_of(name, RECORDING_MARK));
    // A take still being recorded is listed before its ".raw" exists; its seconds then stay 0.
    if (!is_file(take_file_of(name, "raw")) && !recording) continue;
    TAKE_SUMMARY summary;
    summary.name = name;
    summary.recording = recording;
    summary.recovered = recovered_note(name);
    summary.seconds = file_seconds(take_file_of(name, "raw"));
    read_range(take_file_of(name, "times"), &summary);
    summary.has_onsets = is_file(take_file_of(name, "atm"));
    takes.push_back(summary);
  }
  return takes;
}
