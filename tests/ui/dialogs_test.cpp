// The dialogs driven as a user drives them, on Qt's offscreen platform:
// every form shows its controls, and the ones that change files or the
// window do what their buttons say.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <cstdlib>
#include <QComboBox>
#include <QListWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/engine_init.h"
#include "app/players.h"
#include "app/sound_setup.h"
#include "app/take_list.h"
#include "app/vocoder_test.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/performance/performance_state.h"
#include "engine/score/note_lookup.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"
#include "platform/audio/device_choice.h"
#include "tests/support/test_support.h"
#include "ui/dialogs/tchoosedriver.h"
#include "ui/dialogs/tinitsound.h"
#include "ui/dialogs/tmiccontrols.h"
#include "ui/dialogs/tsoundcheck.h"
#include "ui/dialogs/taboutbox.h"
#include "ui/dialogs/taddpiece.h"
#include "ui/dialogs/taddtrain.h"
#include "ui/dialogs/tchooseaudio.h"
#include "ui/dialogs/terasetraining.h"
#include "ui/dialogs/tguideleteaudio.h"
#include "ui/dialogs/tliveoptions.h"
#include "ui/dialogs/tmessage.h"
#include "ui/dialogs/tmeters.h"
#include "ui/dialogs/tpatience.h"
#include "ui/dialogs/tphasevocoder.h"
#include "ui/dialogs/tprogress.h"
#include "ui/dialogs/trange.h"
#include "ui/dialogs/tsavepartialrehearsal.h"
#include "ui/dialogs/tsetinc.h"
#include "ui/dialogs/ttempo.h"
#include "ui/dialogs/ttune.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/spectrogram_view.h"
#include "ui/tspect.h"

namespace {

// The source tree root, given at build time; the demo data, the install-demo tool and the corpus
// are all found from it.
const std::string SOURCE = TEMBROOK_SOURCE_DIR;

// Every caption a form shows: buttons, labels, group titles, list items,
// grid headers.
QStringList captions(QWidget* form) {
  // The window title comes first so that it counts as a caption. & is stripped from button texts
  // because Qt uses it to mark a shortcut, so "&OK" compares equal to "OK".
  QStringList all{form->windowTitle()};
  for (auto* b : form->findChildren<QAbstractButton*>()) all << QString(b->text()).remove('&');
  for (auto* l : form->findChildren<QLabel*>()) all << l->text();
  for (auto* g : form->findChildren<QGroupBox*>()) all << g->title();
  // Only table row headers are taken; rows without a header item are skipped.
  for (auto* t : form->findChildren<QTableWidget*>())
    for (int i = 0; i < t->rowCount(); ++i)
      if (t->verticalHeaderItem(i)) all << t->verticalHeaderItem(i)->text();
  return all;
}

// Runs `answer` on the next modal dialog once it shows.
void answer_next_modal(std::function<void(QWidget*)> answer) {
  // The timer has no parent and frees itself with deleteLater once it answers. It must be started
  // before the call that opens the dialog, because that call blocks in the dialog's event loop,
  // where the timer keeps firing every 20 ms until a modal widget is active.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // Stopped before the answer runs, so a tick inside any event loop the answer itself enters
      // cannot answer a second time.
      timer->stop();
      timer->deleteLater();
      answer(w);
    }
  });
  timer->start(20);
}

}  // namespace

// QtTest runs the private slots in declaration order on one data root, and later slots rely on
// earlier ones. The reset-training test needs the demo.bex that savingATrainingExampleTrains
// writes, and the delete test leaves only demo.000.
class DialogsTest : public QObject {
  Q_OBJECT
 private:
  // Created in initTestCase and released in cleanupTestCase after the forms are destroyed.
  std::unique_ptr<TempDataRoot> data;
  TSpect* spect = nullptr;

  // Clears the recorded messages after loading, so a test that checks value(0) sees only messages
  // caused by its own steps.
  void loadDemoTake(const char* name = "demo.000") {
    QVERIFY(spect->LoadTake(name));
    recorded_messages().clear();
  }

 private slots:
  void initTestCase() {
    data = std::make_unique<TempDataRoot>();
    // The install location is set before paths_reset so the engine works out its paths again from
    // it.
    setenv("TEMBROOK_INSTALL", (SOURCE + "/data").c_str(), 1);
    paths_reset();
    setenv("TEMBROOK_CLI", TEMBROOK_CLI_PATH, 1);
    // Installs the demo piece into the temporary data root; a nonzero exit fails setup.
    QCOMPARE(std::system((SOURCE + "/tools/install-demo " + data->root() + " >/dev/null 2>&1").c_str()), 0);
    QCOMPARE(run_cli("players --add Clara --instrument violin").status, 0);
    // Importing the demo recording twice for Clara makes takes demo.000 and demo.001, each of
    // which is then aligned; later tests use both.
    for (int i = 0; i < 2; ++i)
      QCOMPARE(run_cli("import-take demo " + SOURCE + "/data/demo/solo.ogg --player Clara").status, 0);
    QCOMPARE(run_cli("align demo demo.000 --player Clara").status, 0);
    QCOMPARE(run_cli("align demo demo.001 --player Clara").status, 0);
    QVERIFY(engine_init());
    // From here on, messages are recorded into recorded_messages, which the tests read and clear.
    messages_record(true);
    create_forms();
    spect = forms.Spect;
    spect->show();
    QVERIFY(QTest::qWaitForWindowExposed(spect));
    choose_piece("demo");
    // Short-circuit: load_selected_piece runs only if init_player succeeds.
    QVERIFY(init_player("Clara") && load_selected_piece());
    spect->FinishPieceLoad();
  }

  void cleanupTestCase() {
    // The forms are destroyed before the temporary data root is removed.
    destroy_forms();
    data.reset();
  }

  // Every form of the table opens with the controls it names.
  void everyFormShowsItsControls() {
    loadDemoTake();
    const struct {
      QWidget* form;
      QStringList wanted;
    } forms_and_captions[] = {
        {forms.range,
         {"choose range", "Start Measure", "End Measure", "Full Start Position", "Full End Position",
          "Selection Name", "Range List", "OK",
          "Either specify start and end positions by hand or choose from the Range List."}},
        {forms.LiveOptions, {"Live Options", "Delay Secs", "Shift Millisecs", "Don't follow soloist"}},
        {forms.Tune, {"Audio Settings", "Tuning", "Marker Sound", "Clicks", "Plucks", "Play Theme on Startup", "Save"}},
        {forms.AddTrain, {"Save Rehearsal", "Alignment is correct", "Use as training example", "Save", "Don't Save"}},
        {forms.ChooseAudio, {"Choose Take", "Recorded", "Length", "Measures", "OK", "Cancel"}},
        {forms.guideleteaudio, {"Delete Rehearsal", "Yes", "No"}},
        {forms.EraseTraining, {"Reset Training", "Reset Listen Training", "Reset Timing Training", "OK", "Cancel"}},
        {forms.SetInc, {"Set Increment", "Num", "Den", "Show All", "Done"}},
        {forms.Tempo,
         {"Set Tempo", "Meas", "Repeat", "Full Meas Pos", "Beats per min.", "Beat length", "Add Tempo",
          "Delete Tempo", "Current Tempi", "Control Type", "Settings", "Add/Change", "Delete", "Save", "Revert",
          "Quit"}},
        {forms.message, {"Tembrook", "OK"}},
        {forms.Patience, {"Patience"}},
        {forms.Progress, {"Progress"}},
        {forms.Meters, {"Meters", "Input Level"}},
        {forms.PhaseVocoder, {"Phase Vocoder", "Start", "Stop", "Output", "Switch"}},
        {forms.SavePartialRehearsal, {"Save Partial Rehearsal", "Save Partial Rehearsal?", "Yes", "No"}},
        {forms.MicControls,
         {"Microphone and Speaker Setup", "Step 1. Test Mic Level:", "Record", "Stop",
          "Step 2. Test Feedback Level:", "Orch", "Microphone Level", "Bad", "Good"}},
        {forms.ChooseDriver, {"Set Audio Device", "Done"}},
        {forms.SoundCheck,
         {"Sound Check", "Record", "Stop",
          "Hit \"Record\" and play at a mezzo forte level for several seconds.  Then hit \"Stop.\""}},
        {forms.InitSound,
         {"Sound Check", "Perform Test",
          "Will  test the level of background noise in the room as well as the room response to noisy sound.  "
          "Please be quiet."}},
    };
    // Each form is shown and waited for before its captions are read. The wanted list need only be
    // a subset of the shown captions, and a failure names the form and the missing caption.
    for (const auto& f : forms_and_captions) {
      f.form->show();
      QVERIFY(QTest::qWaitForWindowExposed(f.form));
      const QStringList shown = captions(f.form);
      for (const QString& c : f.wanted)
        QVERIFY2(shown.contains(c), qPrintable(f.form->objectName() + " lacks \"" + c + "\""));
      f.form->hide();
    }
  }

  // A start equal to the end is refused; a range from the history fills
  // both ends; "Ok" stores it, keeps it in the history and enters live mode.
  void rangeIsCheckedKeptAndStartsLiveMode() {
    loadDemoTake();
    Trange* r = forms.range;
    // Inside the modal: a start equal to the end (measure 2, first position of each) is refused
    // with a message. Then end measure 4 at its last position, with a name, is accepted.
    answer_next_modal([r](QWidget*) {
      r->StartMeasure->setValue(2);
      r->EndMeasure->setValue(2);
      r->StartPositions->setCurrentRow(0);
      r->EndPositions->setCurrentRow(0);
      r->OkClick();
      QCOMPARE(recorded_messages().value(0), QString("start position must be before end position"));
      recorded_messages().clear();
      r->EndMeasure->setValue(4);
      r->EndPositions->setCurrentRow(r->EndPositions->count() - 1);
      r->SelectionName->setText("second line");
      r->OkClick();
    });
    spect->RangeButtonClick();
    // Only the one-time headphones notice of live mode.
    QVERIFY2(recorded_messages().filter("headphones").size() == recorded_messages().size(),
             qPrintable(recorded_messages().join("; ")));
    // The stored range runs from measure 2 to measure 4, and the history file begins with the name
    // followed by the start 2+0/1.
    QCOMPARE(score.measure[measure_of(take.range.start)].number, 2);
    QCOMPARE(score.measure[measure_of(take.range.end)].number, 4);
    QVERIFY(spect->view.live_mode);
    const std::string history = read_text(take_folder() + "demo.hst");
    QVERIFY2(history.rfind("second line\t2+0/1\t", 0) == 0, history.c_str());

    // Chosen again from the list, the range fills both ends.
    r->show();
    // Only the accepted range entered the history, not the refused one.
    QCOMPARE(r->RangeList->count(), 1);
    r->StartMeasure->setValue(1);
    // Clearing the row first makes setting row 0 a real change, so the list's handler runs and
    // overwrites the StartMeasure of 1 set just before.
    r->RangeList->setCurrentRow(-1);
    r->RangeList->setCurrentRow(0);
    QCOMPARE(r->StartMeasure->value(), 2);
    QCOMPARE(r->EndMeasure->value(), 4);
    QCOMPARE(r->SelectionName->text(), QString("second line"));
    r->hide();
  }

  void tuningAndOptionsTakeEffectAtOnce() {
    TTune* tune = forms.Tune;
    tune->show();
    // The minimum is -50 cents: 440 × 2^(-50/1200) ≈ 427.47 Hz, shown rounded as 427.5.
    tune->Tuning->setValue(tune->Tuning->minimum());
    QCOMPARE(tune->TuningLabel->text(), QString("-50 cents (a = 427.5)"));
    QVERIFY(std::fabs(settings.tuning - 427.47f) < 0.01f);
    tune->Tuning->setValue(0);
    QCOMPARE(tune->TuningLabel->text(), QString("+0 cents (a = 440.0)"));
    // Unchecking writes the preferences file at once, and that one line is its whole content.
    tune->PlayTheme->setChecked(false);
    QCOMPARE(QString::fromStdString(read_text(data->root() + "preferences")), QString("audio_intro = 0\n"));
    tune->hide();

    TLiveOptions* live = forms.LiveOptions;
    live->show();
    // The delay goes into settings and onto a line of its own in parms.mix. It is then set back to
    // 0, and DontFollow is toggled on and off so it ends where it began.
    live->DelaySecs->setValue(3);
    QCOMPARE(settings.delay_secs, 3);
    QVERIFY(read_text(data->root() + "parms.mix").find("\n3\n") != std::string::npos);
    live->DelaySecs->setValue(0);
    live->DontFollow->setChecked(true);
    live->DontFollow->setChecked(false);
    live->hide();

    TSetInc* inc = forms.SetInc;
    inc->show();
    inc->Den->stepBy(1);  // the first touch: a quarter note
    QCOMPARE(spect->view.inc_num, 1);
    QCOMPARE(spect->view.inc_den, 4);
    QCOMPARE(inc->Showing->text(), QString("showing multiples of 1/4"));
    // Show All sets the numerator to 0.
    inc->ShowAll->click();
    QCOMPARE(spect->view.inc_num, 0);
    inc->hide();
  }

  // "Use as training example" checks "Alignment is correct"; "Save" then
  // writes the alignment, lists the take for both models and retrains.
  void savingATrainingExampleTrains() {
    loadDemoTake();
    TAddTrain* add = forms.AddTrain;
    answer_next_modal([add](QWidget*) {
      // Ticking the example ticks "Alignment is correct", and unticking that unticks the example;
      // both are ticked again before Save.
      add->Training->click();
      QVERIFY(add->Verified->isChecked());
      add->Verified->click();  // no longer verified: no example either
      QVERIFY(!add->Training->isChecked());
      add->Training->click();
      add->SaveButton->click();
    });
    spect->SaveTakeClick();
    const std::string folder = take_folder();
    // Saving lists demo.000 in demo.bex and demo.ex and leaves the trained
    // demo_accomp+solo_train.bnt.
    QVERIFY(read_text(folder + "demo.bex").find("demo.000") != std::string::npos);
    QVERIFY(read_text(folder + "demo.ex").find("demo.000") != std::string::npos);
    QVERIFY(std::filesystem::exists(folder + "demo_accomp+solo_train.bnt"));

    // "Don't Save" writes nothing.
    const auto before = std::filesystem::last_write_time(folder + "demo.000.times");
    answer_next_modal([add](QWidget*) { add->DontSaveButton->click(); });
    spect->SaveTakeClick();
    QCOMPARE(std::filesystem::last_write_time(folder + "demo.000.times"), before);

    // The detail grid says so.
    TChooseAudio* choose = forms.ChooseAudio;
    choose->show();
    // Grid cell (5, 0) shows yes on row 0 and no on row 1, matching the one take saved as an
    // example.
    choose->TakeList->setCurrentRow(0);
    QCOMPARE(choose->DetailGrid->item(5, 0)->text(), QString("yes"));
    choose->TakeList->setCurrentRow(1);
    QCOMPARE(choose->DetailGrid->item(5, 0)->text(), QString("no"));
    choose->hide();
  }

  // The markup editor refuses a save without changes; a saved mark holds
  // after the piece is loaded again, and "Revert" takes it away.
  void markupEditorSavesAndReverts() {
    loadDemoTake();
    TTempo* tempo = forms.Tempo;
    tempo->show();
    // Save with no pending change is refused with a message.
    tempo->SaveClick();
    QCOMPARE(recorded_messages().value(0), QString("must add 1 or more changes before saving"));
    recorded_messages().clear();

    tempo->Meas->setValue(3);
    tempo->FullMeasPos->setCurrentRow(0);
    // Add/Change before any control type is chosen is refused.
    tempo->AddChangeClick();
    QCOMPARE(recorded_messages().value(0), QString("The state is not set."));
    recorded_messages().clear();
    // The chosen position is parsed to a RAT so the cue and the tempo can be looked up after the
    // piece reloads.
    const RAT at = pos_from_string(tempo->FullMeasPos->currentItem()->text().toUtf8().constData());
    tempo->ControlType->setCurrentRow(0);  // a cue
    tempo->AddChangeClick();
    tempo->Bpm->setText("66");
    tempo->BeatLength->setText("1/4");
    // The cue and a tempo of 66 per quarter both stay pending until SaveClick.
    tempo->AddTempoClick();
    QVERIFY(recorded_messages().isEmpty());
    // Saving loads the piece again; the take is still shown, the cue and tempo are in score at the
    // position, and the pending count is back to 0.
    tempo->SaveClick();
    QVERIFY2(recorded_messages().isEmpty(), qPrintable(recorded_messages().join("; ")));
    QVERIFY(spect->view.take_loaded);  // shown again after the piece was loaded again
    QCOMPARE(score.solo[solo_at(at)].cue, 1);
    bool tempo_found = false;
    for (int t = 0; t < score.num_tempo; ++t) tempo_found |= rat_cmp(score.tempo[t].wholerat, at) == 0;
    QVERIFY(tempo_found);
    QCOMPARE(tempo->markup.changes, 0);

    // Revert removes demo.hnd, and the cue goes with it.
    tempo->RevertClick();
    QVERIFY(!std::filesystem::exists(take_folder() + "demo.hnd"));
    QCOMPARE(score.solo[solo_at(at)].cue, 0);
    tempo->hide();
  }

  void resetTrainingForgetsWhatWasAsked() {
    TEraseTraining* erase = forms.EraseTraining;
    const std::string folder = take_folder();
    // demo.bex comes from savingATrainingExampleTrains, which runs earlier.
    QVERIFY(std::filesystem::exists(folder + "demo.bex"));
    answer_next_modal([erase](QWidget*) {
      // Only timing training is reset: demo.bex and the trained .bnt go, and demo.ex stays.
      erase->ResetTiming->setChecked(true);
      erase->OkClick();
    });
    spect->ResetTrainingClick();
    QVERIFY(!std::filesystem::exists(folder + "demo.bex"));
    QVERIFY(!std::filesystem::exists(folder + "demo_accomp+solo_train.bnt"));
    QVERIFY(std::filesystem::exists(folder + "demo.ex"));  // listening's examples stay
    recorded_messages().clear();
  }

  // "Yes" deletes the take shown and nothing of the other take.
  void deletingATakeLeavesTheOthers() {
    loadDemoTake("demo.001");
    answer_next_modal([](QWidget*) { forms.guideleteaudio->YesButton->click(); });
    spect->DeleteTakeClick();
    QVERIFY(!spect->view.take_loaded);
    // take_details lists what remains: only demo.000, whose .times is still on disk.
    const std::vector<TAKE_DETAILS> left = take_details();
    QCOMPARE(left.size(), size_t(1));
    QCOMPARE(QString::fromStdString(left[0].name), QString("demo.000"));
    QVERIFY(std::filesystem::exists(take_folder() + "demo.000.times"));
  }

  // The device list always ends with the file device; "Done" needs a
  // choice and keeps it. The set-up tests need a sound card and say so.
  void soundSetupWithoutASoundCard() {
    TChooseDriver* d = forms.ChooseDriver;
    answer_next_modal([d](QWidget*) {
      QCOMPARE(d->DriverList->item(d->DriverList->count() - 1)->text(), QString(FILE_DEVICE_ENTRY));
      // With no row chosen, the hint asks for a choice, and Done is refused with the same text
      // while the dialog stays open.
      d->DriverList->setCurrentRow(-1);
      QCOMPARE(d->Hint->text(), QString("Please choose driver from list."));
      d->DoneClick();
      QCOMPARE(recorded_messages().value(0), QString("Please choose driver from list."));
      QVERIFY(d->isVisible());
      d->DriverList->setCurrentRow(d->DriverList->count() - 1);
      d->DoneClick();
    });
    spect->SetAudioDevice1Click();
    // The choice is written to the drivers file and read back from it.
    QCOMPARE(read_device_choice(drivers_path()).chosen, std::string(FILE_DEVICE_ENTRY));

    const QStringList why{NO_DEVICE_MESSAGE,
                          "The file device has no microphone: choose a sound card (Options > Set Audio Device)."};
    QVERIFY(!forms.MicControls->OrchButton->isEnabled());  // only after step 1
    // Each start button, on its own window, must be refused with exactly one message from why,
    // start no set-up test and stay enabled.
    for (QPushButton* start : {forms.MicControls->RecordButton, forms.SoundCheck->RecordButton,
                               forms.InitSound->PerformTest}) {
      recorded_messages().clear();
      start->window()->show();
      start->click();
      QCOMPARE(recorded_messages().size(), 1);
      QVERIFY2(why.contains(recorded_messages()[0]), qPrintable(recorded_messages()[0]));
      QVERIFY(!setup_test_running());
      QVERIFY(start->isEnabled());
      start->window()->hide();
    }
    recorded_messages().clear();
  }

  // The vocoder test plays the orchestra on, at the rate set.
  void vocoderTestRunsAtTheRateSet() {
    TPhaseVocoder* pv = forms.PhaseVocoder;
    pv->show();
    // The rate is set before Start, and Output later reports it as "rate 2.0".
    pv->Rate->setValue(2.0);
    pv->StartClick();
    QVERIFY(recorded_messages().isEmpty());
    // live_lock is held while the test plays and released by Stop, which also leaves the window
    // not busy.
    QVERIFY(performance.live_lock.load());
    const float from = vocoder_test_position();
    // Over a 600 ms wait the position must grow by more than 0.6; a failure prints the growth.
    QTest::qWait(600);
    QVERIFY2(vocoder_test_position() > from + 0.6f, qPrintable(QString::number(vocoder_test_position() - from)));
    pv->StopClick();
    QVERIFY(!performance.live_lock.load());
    QVERIFY(!spect->busy);
    QCOMPARE(pv->Output->text(), QString("rate 2.0"));
    pv->hide();
  }

  // Main > Add Piece: the dialog offers the score's parts, the import runs
  // on the background worker, and the window ends with the new piece loaded;
  // a recording of other music is refused with its name, and the piece and
  // take shown before are shown again.
  void addPieceImportsInTheBackground() {
    const std::string corpus = SOURCE + "/../shared/corpus/bach10/";
    // Skipped unless the corpus sits beside the source tree.
    if (!std::filesystem::exists(corpus + "01-AchGottundHerr/score.mid")) QSKIP("no corpus beside the tree");
    loadDemoTake();
    // Builds the modal answer for one import. The score must offer four solo parts and three
    // ticked accompaniment parts; then the recording, the optional times table and the tag are set
    // and Add is clicked.
    auto fill = [](const std::string& score, const std::string& recording, const char* tag,
                   const std::string& times = "") {
      return [score, recording, tag, times](QWidget*) {
        TAddPiece* d = forms.AddPiece;
        QVERIFY(d->ChooseScore(QString::fromStdString(score)));
        QCOMPARE(d->SoloList->count(), 4);
        QCOMPARE(d->AccompList->count(), 3);  // every part but the solo's, ticked
        d->ChooseOrchestra(QString::fromStdString(recording));
        d->ChooseTimes(QString::fromStdString(times));
        d->TagEdit->setText(tag);
        d->AddClick();
        // A refused import leaves the dialog open, so reject closes it and lets the modal call
        // return.
        if (d->isVisible()) d->reject();  // refused: the message says why
      };
    };
    // A table of note times: the accompaniment's rows of the corpus truth
    // (score time, time in the recording); one whose times go backwards.
    TempDir dir;
    std::string table;
    {
      std::ifstream notes(corpus + "01-AchGottundHerr/notes.tsv");
      std::string part, pitch, score_sec, tapped, truth;
      // Reads five whitespace-separated fields per row, skips the violin rows and the row whose
      // first field is "part", and keeps the score time and truth columns.
      while (notes >> part >> pitch >> score_sec >> tapped >> truth)
        if (part != "violin" && part != "part") table += score_sec + "\t" + truth + "\n";
    }
    write_text(dir.file("times.tsv"), table);
    // The recording times go from 3.0 back to 2.5 while the score times go forward.
    write_text(dir.file("backwards.tsv"), "1.0\t3.0\n2.0\t2.5\n");
    answer_next_modal(fill(corpus + "01-AchGottundHerr/score.mid", corpus + "01-AchGottundHerr/accomp.flac", "ach",
                           dir.file("backwards.tsv")));
    spect->AddPieceClick();
    // Exactly one message, naming the backwards table, and no scores/ach folder.
    QCOMPARE(recorded_messages().size(), 1);
    QVERIFY2(recorded_messages()[0].contains(QString::fromStdString(dir.file("backwards.tsv"))),
             qPrintable(recorded_messages()[0]));
    QVERIFY(!std::filesystem::exists(data->root() + "scores/ach"));
    recorded_messages().clear();

    // A recording of another corpus piece is refused as not matching, and the demo piece and take
    // stay selected and shown.
    answer_next_modal(fill(corpus + "01-AchGottundHerr/score.mid", corpus + "05-DieNacht/accomp.flac", "ach"));
    spect->AddPieceClick();
    QCOMPARE(recorded_messages().size(), 1);
    QVERIFY2(recorded_messages()[0].contains("the recording does not seem to match"), qPrintable(recorded_messages()[0]));
    QVERIFY(!std::filesystem::exists(data->root() + "scores/ach"));
    QCOMPARE(selection().tag, std::string("demo"));
    QVERIFY(spect->take_loaded());
    recorded_messages().clear();

    answer_next_modal(fill(corpus + "01-AchGottundHerr/score.mid", corpus + "01-AchGottundHerr/accomp.flac", "ach",
                           dir.file("times.tsv")));
    // The import loads pieces into the tables the window draws from: while
    // it runs, the take's view is redrawn from a still picture only.
    bool saw_busy = false, frozen_while_busy = true;
    // Polls every 20 ms. While the window is busy, it checks that the spectrogram box is frozen
    // and forces a repaint, so any drawing from tables still being loaded would happen then.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!spect->busy) return;
      saw_busy = true;
      frozen_while_busy = frozen_while_busy && spect->SpectBox->frozen();
      spect->SpectBox->repaint();
    });
    watch.start(20);
    spect->AddPieceClick();
    watch.stop();
    QVERIFY(saw_busy);
    QVERIFY(frozen_while_busy);
    // The box is frozen only while the import runs.
    QVERIFY(!spect->SpectBox->frozen());
    QCOMPARE(recorded_messages().size(), 1);
    QVERIFY2(recorded_messages()[0].contains("added as ach"), qPrintable(recorded_messages()[0]));
    // The message must not report 0 notes from the note times, which shows the table was used.
    QVERIFY2(!recorded_messages()[0].contains(" 0 from the note times"), qPrintable(recorded_messages()[0]));
    QCOMPARE(selection().tag, std::string("ach"));
    QVERIFY(!spect->busy);
    find_pieces();
    // The new piece joins demo among the pieces found on disk.
    QCOMPARE(static_cast<int>(piece_list().size()), 2);
    recorded_messages().clear();

    // The demo piece is loaded again so the window ends on the piece it started with.
    choose_piece("demo");
    QVERIFY(load_selected_piece());
    spect->FinishPieceLoad();
  }
};

// Supplies main, which creates the application object the forms need and runs the slots of
// DialogsTest.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
