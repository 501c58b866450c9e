// The window on a real audio API: a JACK server of the test's own (dummy
// driver), Tembrook's stream on it through PortAudio, a small client
// playing the soloist into its input and recording its outputs.
#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>
#include <QTimer>
#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>

#include "app/audio_devices.h"
#include "app/engine_init.h"
#include "app/players.h"
#include "app/take_playback.h"
#include "engine/core/paths.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_catalog.h"
#include "engine/takes/take_state.h"
#include "platform/audio/portaudio_device.h"
#include "tests/support/jack_harness.h"
#include "tests/support/test_support.h"
#include "ui/dialogs/tsavepartialrehearsal.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

namespace {

const std::string SOURCE = TEMBROOK_SOURCE_DIR;
constexpr const char* JACK_DEVICE = "JACK Audio Connection Kit: system";

std::vector<int16_t> read_48k(const std::string& path) {
  const std::string bytes = read_text(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace

class WindowJackTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TempDataRoot> data;
  JackServer server;
  TSpect* spect = nullptr;

  // Opens `player` on the server and starts a rehearsal from the Live
  // panel with `solo` played into its input; returns once the player is
  // connected (callers check QTest::currentTestFailed()).
  void beginRehearsal(JackPlayer* player, const std::vector<int16_t>& solo) {
    std::string why;
    QVERIFY2(player->open(server.name(), &why), why.c_str());
    recorded_messages().clear();
    spect->EnterLiveMode();
    QVERIFY(spect->view.live_mode);
    auto connected = std::async(std::launch::async, [&] { return player->play_into_tembrook(solo, 20000); });
    spect->PerformLiveClick();
    QVERIFY2(spect->busy, qPrintable(recorded_messages().join("; ")));
    // The start delay runs on the window's timer: keep its events flowing.
    QTRY_VERIFY_WITH_TIMEOUT(connected.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 30000);
    QVERIFY(connected.get());
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataRoot>();
    setenv("TEMBROOK_INSTALL", (SOURCE + "/data").c_str(), 1);
    paths_reset();
    setenv("TEMBROOK_CLI", TEMBROOK_CLI_PATH, 1);
    unsetenv("TEMBROOK_SOLOIST");
    QCOMPARE(std::system((SOURCE + "/tools/install-demo " + data->root() + " >/dev/null 2>&1").c_str()), 0);
    QCOMPARE(run_cli("players --add Clara --instrument violin").status, 0);
    QCOMPARE(run_cli("import-take demo " + SOURCE + "/data/demo/solo.ogg --player Clara").status, 0);
    QCOMPARE(run_cli("align demo demo.000 --player Clara").status, 0);
    std::string why;
    QVERIFY2(server.start(1024, &why), why.c_str());
    QVERIFY(engine_init());
    messages_record(true);
    create_forms();
    spect = forms.Spect;
    spect->show();
    set_window_device(JACK_DEVICE);
    choose_piece("demo");
    QVERIFY(init_player("Clara") && load_selected_piece());
    spect->FinishPieceLoad();
    QVERIFY(spect->LoadTake("demo.000"));
  }

  void cleanupTestCase() {
    destroy_forms();
    data.reset();
  }

  // Playing from the window runs at the device's pace; a pause goes to the
  // note where it stopped.
  void takePlaysOnTheSoundCard() {
    spect->view.current = spect->view.first + 2;
    const int from = score.solo[spect->view.current].frame;
    QElapsedTimer clock;
    clock.start();
    spect->PlayClick();
    QVERIFY2(spect->view.playing, qPrintable(recorded_messages().join("; ")));
    QTest::qWait(1500);
    const int reached = window_playback_frame();
    // The card's pace: one 32 ms frame per 32 ms, give or take a period or
    // two of the server and a late wake-up of this thread.
    const double due = clock.elapsed() / 32.0;
    QVERIFY2(reached - from > 0.7 * due - 5 && reached - from < due + 5,
             qPrintable(QString("from frame %1 to %2 in %3 ms").arg(from).arg(reached).arg(clock.elapsed())));
    QTest::keyClick(spect, 'w');
    QVERIFY(!spect->view.playing);
    QVERIFY(spect->view.current > spect->view.first + 2);
    QVERIFY(score.solo[spect->view.current].frame <= window_playback_frame());
  }

  // A rehearsal from the Live panel on the sound card: the soloist comes in
  // through the input, the orchestra goes out, a new take is aligned.
  void rehearsalOnTheSoundCard() {
    const std::vector<int16_t> solo = read_48k(take_file_of("demo.000", "48k"));
    QVERIFY(solo.size() > 20u * 48000);
    const size_t before = list_takes().size();
    JackPlayer player;
    beginRehearsal(&player, solo);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 90000);
    player.close();
    QCOMPARE(list_takes().size(), before + 1);
    QVERIFY(spect->view.take_loaded);
    float loudest = 0;
    for (float v : player.left()) loudest = std::max(loudest, std::fabs(v));
    QVERIFY(loudest > 0.05f);  // the orchestra was heard
    QVERIFY(spect->plot.ensemble.size() > 20);
  }

  // The server dies in the middle of a rehearsal and is started again: the
  // take so far is kept, the window says why it stopped, and the next
  // rehearsal runs on the new server in the same process, twice over.
  void aServerStartedAgainServesTheNextRehearsal() {
    const std::vector<int16_t> solo = read_48k(take_file_of("demo.000", "48k"));
    // The question after an interrupted rehearsal, answered as a musician would.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [] {
      if (QApplication::activeModalWidget() == forms.SavePartialRehearsal) forms.SavePartialRehearsal->accept();
    });
    answer.start(100);
    for (int round = 0; round < 3; ++round) {
      const bool kill = round < 2;
      const size_t before = list_takes().size();
      JackPlayer player;
      beginRehearsal(&player, solo);
      if (QTest::currentTestFailed()) return;
      if (kill) {
        QTest::qWait(4000);
        player.close();
        server.kill_now();
      }
      QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 90000);
      player.close();
      QCOMPARE(list_takes().size(), before + 1);
      std::string why;
      std::error_code ec;
      const double secs = std::filesystem::file_size(take_file_of(take.name, "48k"), ec) / 2.0 / 48000;
      if (kill) {
        QVERIFY2(recorded_messages().join("; ").contains(JACK_SERVER_STOPPED),
                 qPrintable(recorded_messages().join("; ")));
        QVERIFY2(secs > 2 && secs < 15, qPrintable(QString("the partial take holds %1 s").arg(secs)));
        QVERIFY2(server.restart(&why), why.c_str());
      } else {
        QVERIFY2(secs > 18, qPrintable(QString("the take after the restarts holds %1 s").arg(secs)));
        QVERIFY(spect->plot.ensemble.size() > 20);
      }
    }
  }
};

QTEST_MAIN(WindowJackTest)
#include "window_jack_test.moc"
