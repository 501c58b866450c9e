// The main window driven as a user drives it: keys, clicks, a rehearsal on
// the file device. Runs on Qt's offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <sndfile.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/audio_devices.h"
#include "app/engine_init.h"
#include "app/piece_load.h"
#include "app/players.h"
#include "app/practice.h"
#include "app/take_session.h"
#include "engine/takes/take_catalog.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/performance/performance_state.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "engine/takes/take_state.h"
#include "platform/audio/device_choice.h"
#include "tests/support/test_support.h"
#include "ui/dialogs/taddtrain.h"
#include "ui/dialogs/tliveoptions.h"
#include "ui/dialogs/torchestratimes.h"
#include "ui/dialogs/tpatience.h"
#include "ui/dialogs/tguisetup.h"
#include "ui/dialogs/tplayer.h"
#include "ui/dialogs/tscorex.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/mode_panel.h"
#include "ui/rehearsal_plot.h"
#include "ui/rehearsal_view.h"
#include "ui/spectrogram_view.h"
#include "ui/startup.h"
#include "ui/tspect.h"

namespace {

const std::string SOURCE = TEMBROOK_SOURCE_DIR;

// Answers the next modal dialog with "close" once it shows.
void close_next_modal() {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      w->close();
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(20);
}

// A key pressed as the user presses it: to the widget that has the focus,
// else to the window itself.
void key(char c, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QWidget* focused = QApplication::focusWidget();
  QTest::keyClick(focused ? focused : forms.Spect, c, m);
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TempDataRoot> data;
  TSpect* spect = nullptr;

  SOLO_NOTE& current() { return writable_score.solo[spect->view.current]; }
  // The range's notes from the first, the take open, before the first note.
  void reopen_take() {
    if (selection().tag != "demo") {
      choose_piece("demo");
      QVERIFY(init_player("Clara") && load_selected_piece());
      spect->FinishPieceLoad();
    }
    QVERIFY(spect->LoadTake("demo.000"));
    QVERIFY(spect->view.take_loaded);
    // The measure box is the one widget of the window that takes the focus:
    // it has it after a take is loaded, as a user finds it.
    spect->activateWindow();
    spect->EditMeasJump->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(spect->EditMeasJump));
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataRoot>();
    setenv("TEMBROOK_INSTALL", (SOURCE + "/data").c_str(), 1);
    paths_reset();
    setenv("TEMBROOK_CLI", TEMBROOK_CLI_PATH, 1);
    const std::string root = data->root();
    QCOMPARE(std::system((SOURCE + "/tools/install-demo " + root + " >/dev/null 2>&1").c_str()), 0);
    QCOMPARE(run_cli("players --add Clara --instrument violin").status, 0);
    QCOMPARE(run_cli("import-take demo " + SOURCE + "/data/demo/solo.ogg --player Clara").status, 0);
    QCOMPARE(run_cli("align demo demo.000 --player Clara").status, 0);
    QVERIFY(engine_init());
    messages_record(true);
    create_forms();
    spect = forms.Spect;
    spect->show();
    QVERIFY(QTest::qWaitForWindowExposed(spect));
  }

  // A test that failed midway leaves no rehearsal running behind it.
  void cleanup() {
    if (!spect->busy) return;
    close_next_modal();
    spect->StopLiveClick();
    QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 20000);
  }

  void cleanupTestCase() {
    destroy_forms();
    data.reset();
  }

  // The start-up's continuation: the opening clip decoded from the shipped
  // one (once, and not when switched off), then "Main" and the set-up.
  void startupContinues() {
    const std::string clip = data->root() + "opening_clip.wav";
    write_text(data->root() + "preferences", "audio_intro = 0\n");
    close_next_modal();
    startup_continue();
    QVERIFY(!path_exists(clip));
    std::remove((data->root() + "preferences").c_str());
    close_next_modal();
    startup_continue();
    QVERIFY(read_text(clip).size() > 8 * 48000 * 4);  // stereo 16-bit, 8 s and more
    QVERIFY(spect->Main->isEnabled());
    QVERIFY(!spect->Options->isEnabled());
    QVERIFY(!spect->MenuMicCheck->isEnabled());
  }

  // The player dialog's rules reach the user as messages; the piece dialog
  // loads the demo, and the player's piece with takes is on silver.
  void playerAndPieceDialogs() {
    TPlayer* dialog = forms.Player;
    dialog->ShowPlayers();
    dialog->OkClick();
    QCOMPARE(recorded_messages().value(0), QString(NO_PLAYER_SELECTED));
    recorded_messages().clear();
    dialog->NameEdit->setText("Clara");
    dialog->InstrumentList->setCurrentRow(0);
    dialog->AddClick();
    QCOMPARE(recorded_messages().value(0), QString(DUPLICATE_PLAYER));
    recorded_messages().clear();

    dialog->ShowPlayers("Clara");
    dialog->OkClick();
    QCOMPARE(selection().player, std::string("Clara"));
    QVERIFY(recorded_messages().isEmpty());

    forms.Scorex->show();
    QCOMPARE(forms.Scorex->ListBox1->count(), 1);
    QCOMPARE(forms.Scorex->ListBox1->item(0)->background().color(), QColor(Qt::lightGray));
    forms.Scorex->ListBox1->setCurrentRow(0);
    forms.Scorex->OkClick();
    QVERIFY(recorded_messages().isEmpty());
    QCOMPARE(selection().tag, std::string("demo"));
    QVERIFY(spect->ChoosePerf->isEnabled());
    QVERIFY(read_text(data->root() + "player_state.dat").rfind("Clara\ndemo\n", 0) == 0);
  }

  void theTakeLoadsWithItsMarkers() {
    reopen_take();
    QCOMPARE(spect->view.current, spect->view.first - 1);
    QVERIFY(spect->spectrogram.frames > 600);
    int marked = 0;
    for (int n = spect->view.first; n <= spect->view.last; ++n) marked += score.solo[n].frame > 0;
    QVERIFY(marked > 30);
    QVERIFY(spect->NavPanel->active());
    QVERIFY(!spect->LivePanel->active());
  }

  void keysStepAndRefuse() {
    reopen_take();
    key('f');
    QCOMPARE(spect->view.current, spect->view.first);
    // Ten notes forward near the range's end is refused, not shortened.
    spect->view.current = spect->view.last - 5;
    key('F');
    QCOMPARE(spect->view.current, spect->view.last - 5);
    key('B');
    QCOMPARE(spect->view.current, spect->view.last - 15);
    for (int i = 0; i < 200; ++i) key('+');
    QCOMPARE(spect->view.listen_window, LISTEN_WINDOW_MAX);
  }

  void markersMoveUpToAConfirmedNeighbour() {
    reopen_take();
    const int n = spect->view.first + 10;
    spect->view.current = n + 1;
    // Confirm the note before at one frame left of where it is.
    spect->view.current = n;
    key('l');
    QCOMPARE(score.solo[n].fixed, 1);
    spect->view.current = n + 1;
    const int gap = score.solo[n + 1].frame - score.solo[n].frame;
    QVERIFY(gap > 1);
    for (int i = 0; i < gap + 5; ++i) key('l');
    QCOMPARE(score.solo[n + 1].frame, score.solo[n].frame + 1);  // stopped just after it
    key('R');
    QCOMPARE(score.solo[n + 1].frame, score.solo[n].frame + 51);
    key('u');
    QCOMPARE(current().fixed, 0);
  }

  void estimateNeedsTwoEarlierMarks() {
    reopen_take();
    const int first = spect->view.first;
    for (int n = first; n <= spect->view.last; ++n) writable_score.solo[n].frame = 0;
    spect->view.current = first + 2;
    key('x');
    QCOMPARE(current().frame, 0);
    writable_score.solo[first].frame = 40;
    writable_score.solo[first + 1].frame = 60;
    key('x');
    QVERIFY(current().frame > 60);
    QCOMPARE(current().fixed, 1);
  }

  void ctrlEEndsTheRange() {
    reopen_take();
    spect->view.current = spect->view.first + 4;
    key('e', Qt::ControlModifier);
    QCOMPARE(spect->view.last, spect->view.first + 4);
    key('f');
    QCOMPARE(spect->view.current, spect->view.first + 4);
  }

  // Every key of the guide's table, pressed while the measure box has the
  // focus, does what the table says and types nothing into the box.
  void everyKeyWorksWhereTheFocusIs() {
    struct Case {
      char key;
      Qt::KeyboardModifiers modifiers;
      std::function<bool()> done;
    };
    int first = 0, frame = 0, window = 0;
    const std::vector<Case> cases = {
        {'f', Qt::NoModifier, [&] { return spect->view.current == first + 11; }},
        {'b', Qt::NoModifier, [&] { return spect->view.current == first + 9; }},
        {'F', Qt::NoModifier, [&] { return spect->view.current == first + 20; }},
        {'B', Qt::NoModifier, [&] { return spect->view.current == first; }},
        {'r', Qt::NoModifier, [&] { return current().frame == frame + 1 && current().fixed; }},
        {'l', Qt::NoModifier, [&] { return current().frame == frame - 1 && current().fixed; }},
        {'R', Qt::NoModifier, [&] { return current().frame == frame + 50; }},
        {'L', Qt::NoModifier, [&] { return current().frame == frame - 50; }},
        {'x', Qt::NoModifier, [&] { return current().fixed == 1; }},
        {'+', Qt::NoModifier, [&] { return spect->view.listen_window == window + 1; }},
        {'-', Qt::NoModifier, [&] { return spect->view.listen_window == window - 1; }},
        {'e', Qt::ControlModifier, [&] { return spect->view.last == first + 10; }},
        // Playback stopped at the take's start: back before the first note.
        {'e', Qt::NoModifier, [&] { return spect->view.current == first - 1; }},
        {'p', Qt::NoModifier, [&] { return !recorded_messages().filter("needs a sound card").isEmpty(); }},
    };
    set_window_device(FILE_DEVICE_ENTRY);
    for (const Case& c : cases) {
      reopen_take();
      first = spect->view.first;
      spect->view.current = first + 10;
      // Room on both sides of the marker for the fifty-frame moves.
      writable_score.solo[first + 9].fixed = writable_score.solo[first + 11].fixed = 0;
      frame = current().frame;
      spect->view.listen_window = window = 50;
      recorded_messages().clear();
      key(c.key, c.modifiers);
      QVERIFY2(c.done(), qPrintable(QString("key %1%2").arg(c.modifiers != Qt::NoModifier ? "Ctrl+" : "").arg(QChar(c.key))));
      QCOMPARE(spect->EditMeasJump->text(), QString());
    }
    // 'u' takes back a confirmed mark.
    reopen_take();
    spect->view.current = spect->view.first + 3;
    key('r');
    key('u');
    QCOMPARE(current().fixed, 0);
  }

  // Main > Load Take shows the patience box and hides it at once; a window
  // manager's focus change arriving after that leaves Qt sending the keys
  // to the hidden box. They work all the same: a table key, and digits and
  // Return in the measure box.
  void keysStillWorkWhenTheHiddenPatienceBoxHasThem() {
    reopen_take();
    QVERIFY(!forms.Patience->isVisible());
    spect->view.current = spect->view.first + 4;
    QTest::keyClick(forms.Patience, 'f');
    QCOMPARE(spect->view.current, spect->view.first + 5);
    QTest::keyClick(forms.Patience, '4');
    QCOMPARE(spect->EditMeasJump->text(), QString("4"));
    QTest::keyClick(forms.Patience, Qt::Key_Return);
    QCOMPARE(score.measure[measure_of(current().wholerat)].number, 4);
  }

  // The box takes digits and jumps on Return; a letter typed between is
  // the window's key, and the digits stay.
  void measureJumpTakesDigitsAndJumpsOnReturn() {
    reopen_take();
    QTest::keyClicks(spect->EditMeasJump, "4");
    QCOMPARE(spect->EditMeasJump->text(), QString("4"));
    key('f');
    QCOMPARE(spect->view.current, spect->view.first);
    QCOMPARE(spect->EditMeasJump->text(), QString("4"));
    QTest::keyClick(spect->EditMeasJump, Qt::Key_Return);
    QCOMPARE(spect->EditMeasJump->text(), QString());
    QCOMPARE(score.measure[measure_of(current().wholerat)].number, 4);
    // Measure 1 is its downbeat, not the pickup before it.
    QTest::keyClicks(spect->EditMeasJump, "1");
    QTest::keyClick(spect->EditMeasJump, Qt::Key_Return);
    QCOMPARE(rat_cmp(current().wholerat, score.measure[1].start), 0);
  }

  void saveTakeWritesTheHandPlacedParse() {
    reopen_take();
    spect->view.current = spect->view.first + 3;
    key('r');
    const int frame = current().frame;
    // "Save Rehearsal": Save.
    QTimer::singleShot(50, [] { forms.AddTrain->SaveButton->click(); });
    spect->SaveTakeClick();
    const std::string times = read_text(take_file("times"));
    const std::string line = std::string(current().name) + "\t" + std::to_string(frame) + ".000\t1";
    QVERIFY2(times.find(line) != std::string::npos, times.c_str());
  }

  // Realigning keeps the notes placed by hand where they were put and
  // places the others around them.
  void realignKeepsHandPlacedNotes() {
    reopen_take();
    const int n = spect->view.first + 12;
    const int aligned = score.solo[n].frame;
    spect->view.current = n;
    for (int i = 0; i < 4; ++i) key('r');
    QCOMPARE(score.solo[n].frame, aligned + 4);
    spect->RealignClick();
    QVERIFY(recorded_messages().filter("Parse Failed").isEmpty());
    QCOMPARE(score.solo[n].frame, aligned + 4);
    QCOMPARE(score.solo[n].fixed, 1);
    QVERIFY(score.solo[n + 1].frame > aligned + 4);
    QCOMPARE(spect->view.current, n);
    QVERIFY(!spect->busy);
  }

  // While a job rewrites the piece's notes the spectrogram shows the
  // picture it had: markers moved under a frozen view do not show until
  // it thaws.
  void aFrozenSpectrogramReadsNoNotes() {
    reopen_take();
    SpectrogramView* box = spect->SpectBox;
    int n = spect->view.first;
    while (score.solo[n].frame <= 0 || note_is_rest(score.solo[n])) ++n;
    const QImage shown = box->grab().toImage();
    box->setFrozen(true);
    writable_score.solo[n].frame += 3;
    QCOMPARE(box->grab().toImage(), shown);
    box->setFrozen(false);
    QVERIFY(box->grab().toImage() != shown);
    writable_score.solo[n].frame -= 3;
  }

  void showSoloPartWithoutAPdfSaysSo() {
    reopen_take();
    recorded_messages().clear();
    spect->ShowSoloClick();
    QCOMPARE(recorded_messages().value(0), QString("Couldn't locate score file"));
  }

  // On the file device there is nothing to play through: the window says
  // so and is not left playing.
  void playingWithoutASoundCardSaysSo() {
    reopen_take();
    set_window_device(FILE_DEVICE_ENTRY);
    recorded_messages().clear();
    key('p');
    QVERIFY(!spect->view.playing);
    QVERIFY(recorded_messages().value(0).contains("needs a sound card"));
  }

  // Any key during a rehearsal stops it; the partial take is offered; a
  // whole rehearsal from the Live panel writes a new, aligned take.
  void rehearsalFromTheLivePanelWritesATake() {
    reopen_take();
    setenv("TEMBROOK_SOLOIST", (SOURCE + "/data/demo/solo.ogg").c_str(), 1);
    setenv("TEMBROOK_SOLOIST_PACED", "0", 1);
    // A note placed by hand in this take, 50 frames late: nothing for the
    // next take's alignment to keep.
    const int marked = spect->view.first + 10;
    spect->view.current = marked;
    key('R');
    const int stale_frame = score.solo[marked].frame;
    QCOMPARE(score.solo[marked].fixed, 1);
    QTest::mouseClick(spect->LivePanel->label(), Qt::LeftButton);
    QVERIFY(spect->view.live_mode);
    QVERIFY(spect->LivePanel->active());
    QCOMPARE(recorded_messages().filter("headphones").size(), 1);
    QVERIFY(path_exists(data->root() + "mic_check"));
    // Stop is offered only while a rehearsal runs.
    QVERIFY(!spect->StopRehearsalButton->isEnabled());

    const auto before = list_takes();
    spect->BeginRehearsalButton->click();
    QVERIFY(spect->StopRehearsalButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 60000);
    QVERIFY(!spect->StopRehearsalButton->isEnabled());
    const auto after = list_takes();
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(QString(take.name), QString::fromStdString(after.back().name));
    QVERIFY(is_file(take_file("times")));
    QVERIFY(is_file(take_file("hnd")));  // the marks in force during the take
    QCOMPARE(score.solo[marked].fixed, 0);
    QVERIFY2(std::abs(score.solo[marked].frame - stale_frame) > 25,
             qPrintable(QString("aligned at %1, the stale mark at %2").arg(score.solo[marked].frame).arg(stale_frame)));
    const std::string diagnostics = read_text(data->root() + "log.txt");
    QVERIFY(diagnostics.find("take " + std::string(take.name)) != std::string::npos);
    QVERIFY(diagnostics.find("frame processed after its samples were in") != std::string::npos);
    QVERIFY(diagnostics.find("accompaniment played after its target") != std::string::npos);
    QVERIFY(spect->view.take_loaded);
    QVERIFY(!spect->view.live_mode);
    // The plot: the notes the orchestra shares with the soloist, near them.
    QVERIFY(spect->plot.ensemble.size() > 20);
    int close = 0;
    for (const ENSEMBLE_POINT& e : spect->plot.ensemble) close += std::fabs(e.async_ms) < 150;
    QVERIFY(close > int(spect->plot.ensemble.size()) * 3 / 4);
    // Shared onsets only: the demo ends on a solo rest beside the
    // orchestra's last chord, and a rest has no onset to be together on.
    for (const ENSEMBLE_POINT& e : spect->plot.ensemble) {
      bool sounds = false;
      for (int k = 0; k < score.num_solo; ++k)
        sounds |= std::fabs(score.solo[k].time - e.pos) < 1e-6 && score.solo[k].sounding.num > 0;
      QVERIFY2(sounds, qPrintable(QString("a point at %1 whole notes").arg(e.pos)));
    }
    QVERIFY(!spect->plot.solo_tempo.empty() && !spect->plot.orchestra_tempo.empty());
    // The tempo axis is the piece's: the demo is marked 94 to the quarter.
    QVERIFY(spect->plot.tempo_lo < 94 && spect->plot.tempo_hi > 94);
    QVERIFY(spect->plot.tempo_lo >= 40 && spect->plot.tempo_hi <= 160);

    // The plot is the take's: another take opened without it, this one
    // opened again with it, the same.
    const QString rehearsed = QString(take.name);
    const size_t points = spect->plot.ensemble.size();
    QVERIFY(spect->LoadTake("demo.000"));
    QVERIFY(spect->PlotPanel->isHidden());
    QVERIFY(spect->LoadTake(rehearsed));
    QVERIFY(!spect->PlotPanel->isHidden());
    QCOMPARE(spect->plot.ensemble.size(), points);
    QVERIFY(spect->ApartList->count() > 0);
    // A click on a point goes to its note; so does a line of the list.
    spect->PlotBox->resize(800, 220);
    const ENSEMBLE_POINT& point = spect->plot.ensemble[points / 2];
    spect->PlotBox->showRange(spect->plot.from_pos, spect->plot.to_pos);
    QTest::mouseClick(spect->PlotBox, Qt::LeftButton, Qt::NoModifier,
                      spect->PlotBox->pointAt(static_cast<int>(points / 2)).toPoint());
    QCOMPARE(spect->view.current, point.solo_note);
  }

  // A soloist's recording at 44.1 kHz rehearses in the window as on the
  // command line; one that cannot be read is named, not blamed on the
  // audio device.
  void aSoloistAtAnotherRateRehearses() {
    reopen_take();
    const std::string wav = data->root() + "soloist-44k.wav";
    {
      const std::string raw = read_text(data->root() + "audio/Clara/demo/demo.000.48k");
      const auto* original = reinterpret_cast<const int16_t*>(raw.data());
      const size_t n = raw.size() / 2;
      std::vector<short> at_44k(n * 441 / 480);
      for (size_t i = 0; i < at_44k.size(); ++i) {  // linear: the follower listens below 4 kHz
        const double x = i * 480.0 / 441.0;
        const size_t k = static_cast<size_t>(x);
        const double next = k + 1 < n ? original[k + 1] : 0;
        at_44k[i] = static_cast<short>(std::lrint(2 * (original[k] + (x - k) * (next - original[k]))));
      }
      SF_INFO info{};
      info.samplerate = 44100;
      info.channels = 1;
      info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
      SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
      QVERIFY(f);
      sf_write_short(f, at_44k.data(), static_cast<sf_count_t>(at_44k.size()));
      sf_close(f);
    }
    setenv("TEMBROOK_SOLOIST_PACED", "0", 1);
    spect->EnterLiveMode();
    QVERIFY(spect->view.live_mode);

    setenv("TEMBROOK_SOLOIST", (data->root() + "no-such.wav").c_str(), 1);
    recorded_messages().clear();
    spect->BeginRehearsalButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 20000);
    QCOMPARE(recorded_messages().size(), 1);
    QVERIFY2(recorded_messages()[0].contains("no-such.wav"), qPrintable(recorded_messages()[0]));
    QVERIFY(!recorded_messages()[0].contains("audio device"));

    setenv("TEMBROOK_SOLOIST", wav.c_str(), 1);
    recorded_messages().clear();
    const auto before = list_takes();
    spect->BeginRehearsalButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 60000);
    QVERIFY2(recorded_messages().isEmpty(), qPrintable(recorded_messages().join("\n")));
    QCOMPARE(list_takes().size(), before.size() + 1);
    // Heard as the 48 kHz original is: the orchestra with the soloist.
    QVERIFY(spect->plot.ensemble.size() > 20);
    int close = 0;
    for (const ENSEMBLE_POINT& e : spect->plot.ensemble) close += std::fabs(e.async_ms) < 150;
    QVERIFY(close > int(spect->plot.ensemble.size()) * 3 / 4);
  }

  // A looped range with a count-in: each pass its own aligned take (the
  // soloist coming in after the clicks), the next beginning by itself,
  // until a key stops one; then no pass follows.
  void aLoopedRangeRehearsesAgainUntilStopped() {
    reopen_take();
    setenv("TEMBROOK_SOLOIST", (SOURCE + "/data/demo/solo.ogg").c_str(), 1);
    setenv("TEMBROOK_SOLOIST_PACED", "0", 1);
    forms.LiveOptions->show();
    forms.LiveOptions->Loop->setChecked(true);
    forms.LiveOptions->CountIn->setChecked(true);
    forms.LiveOptions->close();
    QVERIFY(practice.loop && practice.count_in);
    spect->EnterLiveMode();
    const size_t before = list_takes().size();
    spect->BeginRehearsalButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(list_takes().size() >= before + 2, 120000);
    QVERIFY(spect->plot.ensemble.size() > 20);  // the take after the count-in, aligned
    QTRY_VERIFY_WITH_TIMEOUT(spect->view.performing && performance.live_lock.load(), 60000);
    // Which pass, readable from the music stand.
    QVERIFY2(spect->LiveView->passText().startsWith("loop, pass "), qPrintable(spect->LiveView->passText()));
    QVERIFY(spect->LiveView->passText() != "loop, pass 1");
    close_next_modal();  // "Save Partial Rehearsal?": No
    key('f');
    QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 20000);
    const size_t made = list_takes().size();
    QTest::qWait(1500);
    QVERIFY(!spect->busy && !spect->view.performing);
    QCOMPARE(list_takes().size(), made);
    forms.LiveOptions->Loop->setChecked(false);
    forms.LiveOptions->CountIn->setChecked(false);
  }

  // Load Take for a player who has recorded nothing of the piece says how
  // to make a take.
  void loadTakeWithNoTakesSaysHowToMakeOne() {
    QCOMPARE(QString::fromStdString(add_player_checked("Nadia", "violin")), QString());
    choose_piece("demo");
    QVERIFY(init_player("Nadia") && load_selected_piece());
    spect->FinishPieceLoad();
    recorded_messages().clear();
    spect->ChoosePerfClick();
    QCOMPARE(recorded_messages().size(), 1);
    QVERIFY2(recorded_messages()[0].contains("Nadia has no takes of"), qPrintable(recorded_messages()[0]));
    QVERIFY(recorded_messages()[0].contains("Begin rehearsal"));
    QVERIFY(init_player("Clara") && load_selected_piece());
    spect->FinishPieceLoad();
  }

  // A damaged room measurement is named in a message; the piece loads all the same.
  void aDamagedRoomIsToldAndThePieceStillLoads() {
    const std::string room = data->root() + "background.dat";
    write_text(room, "0.1 nan\n");
    recorded_messages().clear();
    forms.Scorex->show();
    forms.Scorex->ListBox1->setCurrentRow(0);
    forms.Scorex->OkClick();
    std::remove(room.c_str());
    QCOMPARE(recorded_messages().size(), 1);
    QVERIFY2(recorded_messages()[0].startsWith(QString::fromStdString(room + ": level 2 is not a number")),
             qPrintable(recorded_messages()[0]));
    QCOMPARE(selection().tag, std::string("demo"));
    QVERIFY(spect->ChoosePerf->isEnabled());
    recorded_messages().clear();
  }

  // The start delay leaves the window answering; a key during the rehearsal
  // stops it, and "No" to the partial take keeps no take.
  void delayedRehearsalStopsOnAnyKey() {
    reopen_take();
    setenv("TEMBROOK_SOLOIST", (SOURCE + "/data/demo/solo.ogg").c_str(), 1);
    setenv("TEMBROOK_SOLOIST_PACED", "1", 1);
    spect->EnterLiveMode();
    QVERIFY(spect->view.live_mode);
    settings.delay_secs = 2;
    const auto before = list_takes();
    // A timer ticking through the delay and the start: no long silence.
    QElapsedTimer clock;
    qint64 last_tick = 0, longest_gap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest_gap = std::max(longest_gap, clock.elapsed() - last_tick);
      last_tick = clock.elapsed();
    });
    clock.start();
    ticker.start(50);
    spect->BeginRehearsalButton->click();
    QVERIFY(spect->busy);
    QVERIFY(!performance.live_lock.load());  // waiting, not yet started
    QTRY_VERIFY_WITH_TIMEOUT(spect->view.performing, 5000);
    // The rehearsal's own view in place of the take's, once the soloist is heard past the start.
    QVERIFY(spect->LiveView->isVisible());
    QVERIFY(!spect->SpectBox->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(spect->LiveView->display().running && !spect->LiveView->display().next_note.empty(), 5000);
    QTest::qWait(300);
    ticker.stop();
    QVERIFY2(longest_gap < 1500, qPrintable(QString("the window froze for %1 ms").arg(longest_gap)));
    QTest::qWait(1500);
    close_next_modal();  // "Save Partial Rehearsal?": No
    key('f');
    QTRY_VERIFY_WITH_TIMEOUT(!spect->busy, 10000);
    settings.delay_secs = 0;
    QCOMPARE(performance.performance_interrupted.load(), int(STOPPED_BY_USER));
    QCOMPARE(list_takes().size(), before.size());
    QVERIFY(!spect->LiveView->isVisible());
    QVERIFY(spect->SpectBox->isVisible());
  }

  // Main > Orchestra Note Times: the keys move an onset's line, Save writes
  // it held by hand and learns again while the window's views stay still,
  // and the window shows its piece and take again. Last: it moves the
  // demo's orchestra.
  void orchestraNoteTimesMoveByKeysAndSave() {
    reopen_take();
    TOrchestraTimes* dialog = forms.OrchestraTimes;
    QVERIFY(spect->OrchestraTimes->isEnabled());
    int moved = -1, frame = -1;
    bool fixed = false, unsaved_after = true, saw_busy = false, frozen_while_busy = true;
    QString status;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!spect->busy) return;
      saw_busy = true;
      frozen_while_busy = frozen_while_busy && spect->SpectBox->frozen();
    });
    watch.start(2);
    int jumped_to = -1;
    bool focus_at_open = false, focus_after_save = false;
    // Keys go where the focus is: the measure box, as in the window.
    auto box_has_focus = [dialog] {
      for (int i = 0; i < 50 && QApplication::focusWidget() != dialog->EditMeasJump; ++i) QTest::qWait(20);
      return QApplication::focusWidget() == dialog->EditMeasJump;
    };
    QTimer::singleShot(0, [&] {
      focus_at_open = box_has_focus();
      QWidget* focused = dialog->EditMeasJump;
      for (char c : {'f', 'f', 'f'}) QTest::keyClick(focused, c);
      moved = dialog->view.current;
      frame = dialog->times.notes[moved].frame;
      for (char c : {'r', 'r', 'r', 'l'}) QTest::keyClick(focused, c);
      fixed = dialog->times.notes[moved].fixed;
      dialog->SaveButton->click();
      unsaved_after = dialog->unsaved();
      status = dialog->StatusLine->text();
      focus_after_save = box_has_focus();
      QTest::keyClicks(focused, "3");
      QTest::keyClick(focused, Qt::Key_Return);
      jumped_to = score.measure[measure_of(dialog->times.notes[dialog->view.current].wholerat)].number;
      dialog->CloseButton->click();
    });
    spect->OrchestraTimes->trigger();
    watch.stop();
    QVERIFY(focus_at_open);
    QVERIFY(focus_after_save);
    QCOMPARE(moved, 2);
    QCOMPARE(jumped_to, 3);
    QVERIFY(fixed);
    QVERIFY(!unsaved_after);
    QVERIFY2(status.startsWith("Saved: 1 onset placed by hand, 1 onset moved now"), qPrintable(status));
    QCOMPARE(score.accomp[moved].orchestra_flag, 1);
    QCOMPARE(static_cast<int>(std::lround(secs_to_frames(score.accomp[moved].orchestra_time))), frame + 2);
    QVERIFY(spect->view.take_loaded);
    QVERIFY(!spect->SpectBox->frozen());
    if (saw_busy) QVERIFY(frozen_while_busy);
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
