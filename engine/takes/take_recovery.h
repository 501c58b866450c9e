// A take is never lost: the files of a take being recorded carry a mark
// (take name + ".recording", holding the take's range) from before its
// first audio block until every file of it is whole. A mark found by the
// process that owns the data root belongs to a take cut off by a crash, a
// kill, a power cut or a full disk; that take is recovered (its audio kept
// to the last whole analysis frame, its 8 kHz files made from it, a ".times"
// with its range, and a ".recovered" note saying so) or, when it holds no
// whole frame, removed.
//
// Between performances only: reads and writes files.
#pragma once

#include <string>
#include <vector>

constexpr const char* RECORDING_MARK = "recording";
constexpr const char* RECOVERED_NOTE = "recovered";

// Marks the current take as being recorded (created anew, never through a
// link), with the current range (none for a take with no range, such as an
// imported recording). False, with the reason logged, when it cannot be
// made: then nothing of the take may be written.
bool mark_take_recording(bool with_range = true);

// The current take's files are whole: its mark goes.
bool unmark_take_recording();

// Removes every file of the current take (a take the user did not keep).
void discard_take();

struct TAKE_RECOVERY {
  std::string player, tag, name;
  bool removed = false;  // it held nothing
  double secs = 0;       // of the soloist kept
  std::string failure;   // why it could not be recovered yet ("" when it was)
};

// Whether any take of the data root carries a recording mark.
bool cut_off_takes_pending();

// Recovers every marked take under the data root's "audio" folder. Only for
// the process that owns the data root (no other can be recording). The
// current take selection is kept; the recording buffers are used.
std::vector<TAKE_RECOVERY> recover_cut_off_takes();

// A take recorded until the disk failed: its audio is cut to the last frame
// both its ".48k" and ".48o" hold whole (and to `frames`, what the
// recording holds), its 8 kHz files written from the recording, and it is
// noted as recovered with `reason`. Returns the frames kept, or -1 when the
// files could not be written (the mark stays: the next start recovers it).
int keep_take_as_recovered(int frames, const std::string& reason);

// One line per recovery, as the user reads it ("" when there was none).
std::string recovery_report(const std::vector<TAKE_RECOVERY>& done);

// What a command says of a take still marked as being recorded.
std::string take_in_recording_message(const std::string& name);

// The note of a recovered take ("" for any other take).
std::string recovered_note(const std::string& name);
