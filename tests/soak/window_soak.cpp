// window_soak: a long practice session in one window process, for
// ./run soak [MINUTES]. Rehearses passages and the whole piece back to back
// (on the file device paced as a sound card, and on a JACK server of its
// own with a player feeding the soloist in), plays takes, opens and closes
// every dialog, moves a line and saves the correction as a training
// example (which retrains). Kills the JACK server in the middle of the
// first two JACK rehearsals and starts a new one.
//
// Once a minute it prints a line of figures; at the end it checks every
// take it made and prints a summary. Exit status 0 when every take is
// whole, listed and unchanged and the rehearsal after the restarts ran;
// the figures are for a person to judge.
//
//   window_soak MINUTES   (data root: $TEMBROOK_DATA, with the demo piece
//                          and an aligned take of the player "Clara")
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/audio_devices.h"
#include "app/engine_init.h"
#include "app/piece_load.h"
#include "app/players.h"
#include "app/rehearsal.h"
#include "engine/core/paths.h"
#include "engine/performance/device_callback.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_catalog.h"
#include "engine/takes/take_state.h"
#include "platform/audio/portaudio_device.h"
#include "tests/support/jack_harness.h"
#include "ui/dialogs/taddtrain.h"
#include "ui/dialogs/trange.h"
#include "ui/dialogs/tsavepartialrehearsal.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tour_steps.h"
#include "ui/tspect.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* JACK_DEVICE = "JACK Audio Connection Kit: system";
constexpr int PERIOD = 1024;
const double QUARTER_BUFFER_MS = 1000.0 * PERIOD / 48000 / 4;

std::string solo_file;  // the demo's soloist, 48 kHz Ogg

// ---- what the process holds -------------------------------------------------

// A figure of /proc/self/status, in kB: "VmRSS" (all resident memory),
// "RssAnon" (the process's own: heap, stacks), "RssFile" (code and files
// mapped; the kernel may drop and reread these as it likes), "RssShmem" (a
// JACK server's shared segments while a client is open).
long status_kb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

long resident_kb() { return status_kb("VmRSS"); }

int entries(const char* folder) {
  int n = 0;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

long folder_kb(const std::string& folder) {
  std::error_code ec;
  uintmax_t bytes = 0;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) bytes += it->file_size(ec);
  return static_cast<long>(bytes / 1024);
}

// FNV-1a over the file, a block at a time: the soak's own checks must not
// move the allocator's thresholds that the memory figures are about.
uint64_t file_hash(const std::string& path) {
  uint64_t h = 1469598103934665603ULL;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;)
      for (size_t i = 0; i < got; ++i) h = (h ^ block[i]) * 1099511628211ULL;
    std::fclose(f);
  }
  return h;
}

// ---- the session's record ---------------------------------------------------

struct MADE_TAKE {
  std::string name, how;
  bool partial = false;  // its rehearsal was cut off: no alignment is asked of it
  uint64_t raw = 0, solo48 = 0;  // the recording as made, to find it overwritten
};

struct SESSION {
  QElapsedTimer clock;
  int minutes = 60;
  std::vector<MADE_TAKE> takes;
  int rehearsals = 0, playbacks = 0, saves = 0, dialog_rounds = 0, kills = 0;
  bool after_restarts_ran = false;
  std::vector<std::string> problems;
  // This minute's worst, and the JACK servers' late cycles so far.
  double minute_largest_ms = 0, session_largest_ms = 0;
  // The callback's own CPU time: the most any block took this minute and
  // over the session (the machine's share is the rest of the largest).
  double minute_cpu_ms = 0, session_cpu_ms = 0;
  int late_before = 0;  // from servers already gone
  int minute = 0;
  // Between rehearsals (no stream open, nothing playing): what the
  // session holds at rest, sampled at the start of each round.
  long idle_rss_kb = 0, idle_anon_kb = 0, idle_file_kb = 0;
  long idle_heap_kb = 0;  // what the allocator has handed out and not had back
  long idle_free_kb = 0;  // what it holds free inside its arenas (fragments)
  int idle_fds = 0, idle_threads = 0;
  std::unique_ptr<JackServer> server;
};

SESSION session;

int late_cycles() {
  return session.late_before + (session.server ? session.server->late_cycles("tembrook") : 0);
}

// The machine's load over the last minute: the soak shares its cores.
double machine_load() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

void record_minute() {
  ++session.minute;
  static int late_last = 0;
  const int late = late_cycles();
  std::printf("soak: minute %3d rss_kb %7ld fds %3d threads %3d idle: rss_kb %7ld anon_kb %7ld file_kb %6ld heap_kb "
              "%7ld free_kb %6ld fds %3d threads %3d largest_callback_ms %6.3f cpu_ms %6.3f late_buffers %3d data_kb "
              "%8ld takes %3zu load %5.2f\n",
              session.minute, resident_kb(), entries("/proc/self/fd"), entries("/proc/self/task"),
              session.idle_rss_kb, session.idle_anon_kb, session.idle_file_kb, session.idle_heap_kb,
              session.idle_free_kb, session.idle_fds, session.idle_threads,
              session.minute_largest_ms, session.minute_cpu_ms, late - late_last, folder_kb(data_root()),
              session.takes.size(), machine_load());
  std::fflush(stdout);
  late_last = late;
  session.minute_largest_ms = 0;
  session.minute_cpu_ms = 0;
}

bool time_is_up() { return session.clock.elapsed() >= session.minutes * 60000LL; }

// Keeps the window's events flowing until `done` or `ms` have passed.
bool wait_for(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    tour_settle(50);
  }
  return true;
}

void problem(const std::string& what) {
  std::printf("soak: PROBLEM %s\n", what.c_str());
  std::fflush(stdout);
  session.problems.push_back(what);
}

bool start_server() {
  session.server = std::make_unique<JackServer>();
  std::string why;
  if (session.server->start(PERIOD, &why)) return true;
  problem("no JACK server: " + why);
  session.server.reset();
  return false;
}

// ---- the musician's steps ---------------------------------------------------

// The range from the first measure to `last` (0: the whole piece).
void choose_range(int last) {
  Trange* range = forms.range;
  range->show();
  tour_settle(30);
  range->EndMeasure->setValue(last > 0 ? std::min(last, range->EndMeasure->maximum()) : range->EndMeasure->maximum());
  range->EndPositions->setCurrentRow(range->EndPositions->count() - 1);
  range->OkClick();
  tour_settle(30);
}

// One rehearsal from the Live panel; `on_jack` feeds the soloist through the
// JACK server, `kill_after_ms` > 0 kills it that far in and starts another.
void rehearse(const char* how, bool on_jack, int kill_after_ms) {
  TSpect* spect = forms.Spect;
  const size_t before = list_takes().size();
  // One player for the session, as one musician: its recording buffers
  // are the soak's, and are not to show as Tembrook's memory churning.
  static JackPlayer musician;
  JackPlayer* player = nullptr;
  std::future<bool> connected;
  if (on_jack) {
    unsetenv("TEMBROOK_SOLOIST");
    if (!session.server && !start_server()) return;
    player = &musician;
    std::string why;
    if (!player->open(session.server->name(), &why)) {
      problem(std::string(how) + ": " + why);
      return;
    }
    static std::vector<int16_t> solo;
    if (solo.empty()) {
      const std::string bytes = [] {
        std::ifstream in(take_file_of("demo.000", "48k"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }();
      solo.resize(bytes.size() / 2);
      std::memcpy(solo.data(), bytes.data(), solo.size() * 2);
    }
    JackPlayer* p = player;
    connected = std::async(std::launch::async, [p] { return p->play_into_tembrook(solo, 20000); });
  } else {
    setenv("TEMBROOK_SOLOIST", solo_file.c_str(), 1);
    setenv("TEMBROOK_SOLOIST_PACED", "1", 1);
  }
  spect->EnterLiveMode();
  spect->PerformLiveClick();
  if (!spect->busy) {
    problem(std::string(how) + ": the rehearsal did not start: " + qPrintable(recorded_messages().join("; ")));
    return;
  }
  QElapsedTimer running;
  running.start();
  bool killed = false;
  while (spect->busy && running.elapsed() < 120000) {
    tour_settle(50);
    if (kill_after_ms > 0 && !killed && running.elapsed() > kill_after_ms &&
        connected.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      player->close();
      session.late_before += session.server->late_cycles("tembrook");
      session.server->kill_now();
      killed = true;
      ++session.kills;
      std::printf("soak: killed the JACK server %d s into a rehearsal\n", kill_after_ms / 1000);
    }
  }
  if (spect->busy) {
    problem(std::string(how) + ": still rehearsing after two minutes");
    spect->StopLiveClick();
    wait_for([spect] { return !spect->busy; }, 30000);
  }
  if (player && !killed) player->close();
  if (connected.valid()) connected.wait();
  if (killed) {
    // The window said what happened; a new server for the next rehearsal.
    const QStringList said = recorded_messages();
    if (said.isEmpty() || !said.last().contains(JACK_SERVER_STOPPED))
      problem("after the server died the window said: " + std::string(qPrintable(said.join("; "))));
    std::string why;
    if (!session.server->restart(&why)) {
      problem("the JACK server did not start again: " + why);
      session.server.reset();
    }
  }
  ++session.rehearsals;
  const REHEARSAL_FIGURES figures = rehearsal_figures();
  session.minute_largest_ms = std::max(session.minute_largest_ms, figures.largest_callback_ms);
  session.session_largest_ms = std::max(session.session_largest_ms, figures.largest_callback_ms);
  session.minute_cpu_ms = std::max(session.minute_cpu_ms, figures.largest_callback_cpu_ms);
  session.session_cpu_ms = std::max(session.session_cpu_ms, figures.largest_callback_cpu_ms);
  if (list_takes().size() != before + 1) {
    problem(std::string(how) + ": no new take (" + qPrintable(recorded_messages().join("; ")) + ")");
    return;
  }
  MADE_TAKE made{take.name, how, killed, file_hash(take_file_of(take.name, "raw")),
                 file_hash(take_file_of(take.name, "48k"))};
  for (const MADE_TAKE& t : session.takes)
    if (t.name == made.name) problem("take " + made.name + " made twice");
  session.takes.push_back(made);
  std::printf("soak: %s: take %s, largest callback %.3f ms (its own CPU %.3f ms, %d page faults, %d from disk, "
              "%d times preempted; steering %.3f, rendering %.3f, prediction %.3f, outside the hop %.3f ms; the "
              "most CPU a block took %.3f ms), %d notes heard\n",
              how, made.name.c_str(), figures.largest_callback_ms, figures.slowest_callback_cpu_ms,
              figures.slowest_callback_minor_faults, figures.slowest_callback_major_faults,
              figures.slowest_callback_preemptions, figures.slowest_callback_part_ms[0],
              figures.slowest_callback_part_ms[1], figures.slowest_callback_part_ms[2],
              figures.largest_callback_ms - figures.slowest_callback_part_ms[0] - figures.slowest_callback_part_ms[1] -
                  figures.slowest_callback_part_ms[2],
              figures.largest_callback_cpu_ms, figures.notes_heard);
  std::fflush(stdout);
}

// The take just made played for a few seconds, then stopped.
void play_take() {
  TSpect* spect = forms.Spect;
  if (!spect->take_loaded() || !session.server) return;
  spect->HandleKey('f', false);
  spect->PlayClick();
  if (!spect->view.playing) {
    problem(std::string("playing the take: ") + qPrintable(recorded_messages().join("; ")));
    return;
  }
  tour_settle(3000);
  spect->StopPlayClick();
  ++session.playbacks;
}

// A line moved by hand and the correction saved as a training example,
// which retrains the timing model.
void correct_and_save() {
  TSpect* spect = forms.Spect;
  if (!spect->take_loaded()) return;
  for (int i = 0; i < 4; ++i) spect->HandleKey('f', false);
  spect->HandleKey('r', false);
  TAddTrain* save = forms.AddTrain;
  save->show();
  tour_settle(30);
  save->Verified->click();
  save->Training->click();
  save->SaveButton->click();
  save->hide();
  ++session.saves;
}

// Modal questions a musician answers: keep the partial take.
void answer_questions() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == forms.SavePartialRehearsal) forms.SavePartialRehearsal->accept();
}

void quick_look(QWidget*, const char*) { tour_settle(20); }

// ---- the end ----------------------------------------------------------------

void check_takes() {
  const std::vector<TAKE_SUMMARY> listed = list_takes();
  int whole = 0;
  for (const MADE_TAKE& t : session.takes) {
    auto it = std::find_if(listed.begin(), listed.end(), [&](const TAKE_SUMMARY& s) { return s.name == t.name; });
    std::string wrong;
    if (it == listed.end())
      wrong = "not listed";
    else if (!fs::exists(take_file_of(t.name, "times")))
      wrong = "no parse";
    else if (!t.partial && !it->aligned)
      wrong = "no alignment";
    else if (!t.partial && !it->has_onsets)
      wrong = "no onsets";
    else if (file_hash(take_file_of(t.name, "raw")) != t.raw || file_hash(take_file_of(t.name, "48k")) != t.solo48)
      wrong = "its recording changed";
    else {
      // The soloist at 8 kHz and at 48 kHz cover the same time.
      std::error_code ec;
      const double raw_secs = fs::file_size(take_file_of(t.name, "raw"), ec) / 2.0 / 8000;
      const double solo_secs = fs::file_size(take_file_of(t.name, "48k"), ec) / 2.0 / 48000;
      const double orchestra_secs = fs::file_size(take_file_of(t.name, "48o"), ec) / 4.0 / 48000;
      if (raw_secs < 1 || std::abs(raw_secs - solo_secs) > 0.2 || orchestra_secs < 1)
        wrong = "audio of " + std::to_string(raw_secs) + " s at 8 kHz, " + std::to_string(solo_secs) +
                " s at 48 kHz, orchestra " + std::to_string(orchestra_secs) + " s";
    }
    if (wrong.empty())
      ++whole;
    else
      problem("take " + t.name + " (" + t.how + "): " + wrong);
  }
  std::printf("soak: %zu takes made, %d whole, listed and unchanged\n", session.takes.size(), whole);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: window_soak MINUTES\n");
    return 2;
  }
  session.minutes = std::atoi(argv[1]);
  solo_file = std::string(TEMBROOK_SOURCE_DIR) + "/data/demo/solo.ogg";
  InstanceLock lock;
  if (!lock.acquire() || !engine_init()) {
    std::fprintf(stderr, "window_soak: couldn't start the engine\n");
    return 1;
  }
  if (!start_server()) return 1;
  // The columns of the callback's own CPU time, faults and preemptions.
  measure_callback_usage(true);
  messages_record(true);
  create_forms();
  TSpect* spect = forms.Spect;
  spect->resize(1280, 800);
  spect->show();
  spect->Main->setEnabled(true);
  set_window_device(JACK_DEVICE);
  read_player_list();
  choose_piece("demo");
  if (!init_player("Clara") || !load_selected_piece()) {
    std::fprintf(stderr, "window_soak: the demo piece does not load for Clara\n");
    return 1;
  }
  spect->FinishPieceLoad();
  if (!spect->LoadTake("demo.000")) {
    std::fprintf(stderr, "window_soak: Clara's take demo.000 does not load\n");
    return 1;
  }

  QTimer questions, minutes;
  QObject::connect(&questions, &QTimer::timeout, answer_questions);
  QObject::connect(&minutes, &QTimer::timeout, record_minute);
  questions.start(200);
  minutes.start(60000);
  session.clock.start();
  std::printf("soak: %d minutes; a quarter of the %d-sample buffer is %.2f ms\n", session.minutes, PERIOD,
              QUARTER_BUFFER_MS);

  int jack_rehearsals = 0;
  for (int cycle = 0; !time_is_up(); ++cycle) {
    session.idle_rss_kb = resident_kb();
    session.idle_anon_kb = status_kb("RssAnon");
    session.idle_file_kb = status_kb("RssFile");
    const struct mallinfo2 heap = mallinfo2();
    session.idle_heap_kb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    session.idle_free_kb = static_cast<long>(heap.fordblks / 1024);
    session.idle_fds = entries("/proc/self/fd");
    session.idle_threads = entries("/proc/self/task");
    dialog_tour(quick_look);
    ++session.dialog_rounds;
    // Passages from the start to measure 2, 4, ... and the whole piece.
    const int last = cycle % 3 == 2 ? 0 : 2 + (cycle % 5) * 2;
    choose_range(last);
    const std::string how = (last ? "passage to measure " + std::to_string(last) : std::string("whole piece"));
    if (cycle % 2 == 0) {
      rehearse((how + " on the file device").c_str(), false, 0);
    } else {
      ++jack_rehearsals;
      const int kill_at = jack_rehearsals <= 2 ? 8000 : 0;
      if (kill_at) choose_range(0);
      const size_t made = session.takes.size();
      rehearse((kill_at ? std::string("whole piece on JACK, server killed") : how + " on JACK").c_str(), true,
               kill_at);
      if (jack_rehearsals == 3) session.after_restarts_ran = session.takes.size() == made + 1;
    }
    play_take();
    if (cycle % 3 == 1) correct_and_save();
  }
  record_minute();
  check_takes();
  std::printf("soak: %d rehearsals, %d takes played, %d corrections saved and retrained, %d rounds of the "
              "dialogs, JACK server killed %d times; largest callback %.3f ms, the most CPU a block took %.3f ms "
              "(a quarter buffer %.2f ms)\n",
              session.rehearsals, session.playbacks, session.saves, session.dialog_rounds, session.kills,
              session.session_largest_ms, session.session_cpu_ms, QUARTER_BUFFER_MS);
  if (session.kills >= 2 && !session.after_restarts_ran) problem("the rehearsal after two server restarts did not run");
  spect->close();
  destroy_forms();
  session.server.reset();
  std::printf("soak: %s\n", session.problems.empty() ? "no problems" : "PROBLEMS (see above)");
  return session.problems.empty() ? 0 : 1;
}
