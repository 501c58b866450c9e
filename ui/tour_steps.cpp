/*
 * Pumps the event loop for a set time, and walks a script through the main window's dialogs for
 * the screenshots. Each dialog is opened with show() rather than exec(), so the script keeps
 * control while it sets a few controls to telling values. The caller's `shot` callback is then
 * handed the open dialog, and the dialog is hidden or ended again. The Range dialog is the
 * exception: it is closed through its OK handler, so the whole-movement range it was given stays
 * in force afterwards. The tuning is put back to 0 once its picture is taken.
 */
#include "ui/tour_steps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <atomic>
#include <initializer_list>

#include "ui/dialogs/taboutbox.h"
#include "ui/dialogs/taddtrain.h"
#include "ui/dialogs/tchooseaudio.h"
#include "ui/dialogs/tchoosedriver.h"
#include "ui/dialogs/terasetraining.h"
#include "ui/dialogs/tguideleteaudio.h"
#include "ui/dialogs/tinitsound.h"
#include "ui/dialogs/tliveoptions.h"
#include "ui/dialogs/tmessage.h"
#include "ui/dialogs/tmeters.h"
#include "ui/dialogs/tmiccontrols.h"
#include "ui/dialogs/tpatience.h"
#include "ui/dialogs/tphasevocoder.h"
#include "ui/dialogs/tprogress.h"
#include "ui/dialogs/trange.h"
#include "ui/dialogs/tsavepartialrehearsal.h"
#include "ui/dialogs/tsetinc.h"
#include "ui/dialogs/tsoundcheck.h"
#include "ui/dialogs/ttempo.h"
#include "ui/dialogs/ttune.h"
#include "ui/forms.h"

// Each round lets queued events, timers and paints run for at most 20 ms, then sleeps 5 ms.
// Waiting this way, rather than sleeping outright, lets widgets lay out and draw before a picture
// is grabbed.
void tour_settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}


// Every dialog of the window, as a musician meets it, on the loaded take.
void dialog_tour(void (*shot)(QWidget*, const char*)) {
  Trange* range = forms.range;
  range->show();
  // The last measure and its last position, together with the first measure left as it stands,
  // give the whole movement. OkClick accepts the dialog instead of hiding it, so that range is
  // kept for the rest of the tour.
  range->EndMeasure->setValue(range->EndMeasure->maximum());
  range->EndPositions->setCurrentRow(range->EndPositions->count() - 1);
  range->SelectionName->setText("The whole movement");
  shot(range, "dialog-range");
  range->OkClick();

  forms.LiveOptions->show();
  shot(forms.LiveOptions, "dialog-live-options");
  forms.LiveOptions->hide();

  forms.Tune->show();
  // The picture shows a tuning of -12. The value is set back to 0 right after it, so the tour
  // leaves the tuning as it found it.
  forms.Tune->Tuning->setValue(-12);
  shot(forms.Tune, "dialog-audio-settings");
  forms.Tune->Tuning->setValue(0);
  forms.Tune->hide();

  forms.AddTrain->show();
  forms.AddTrain->Training->click();
  shot(forms.AddTrain, "dialog-save-rehearsal");
  forms.AddTrain->hide();

  forms.ChooseAudio->show();
  shot(forms.ChooseAudio, "dialog-choose-take");
  forms.ChooseAudio->hide();

  forms.guideleteaudio->show();
  shot(forms.guideleteaudio, "dialog-delete-take");
  forms.guideleteaudio->hide();

  forms.EraseTraining->show();
  forms.EraseTraining->ResetTiming->setChecked(true);
  shot(forms.EraseTraining, "dialog-reset-training");
  forms.EraseTraining->hide();

  forms.SetInc->show();
  // Stepping the denominator up by one shows the dialog with a changed increment rather than its
  // defaults.
  forms.SetInc->Den->stepBy(1);
  shot(forms.SetInc, "dialog-increment");
  forms.SetInc->ShowAll->click();
  forms.SetInc->hide();

  TTempo* tempo = forms.Tempo;
  tempo->show();
  tempo->Meas->setValue(3);
  tempo->FullMeasPos->setCurrentRow(0);
  tempo->ControlType->setCurrentRow(0);
  // Adds a change at measure 3 with the first position and control type. A row is selected only if
  // the table has one, since the add may put nothing in it.
  tempo->AddChangeClick();
  if (tempo->Settings->rowCount() > 0) tempo->Settings->selectRow(0);
  shot(tempo, "dialog-set-tempo");
  tempo->hide();

  // The variable is static because Begin is handed its address and End comes later. At 0.42 the
  // bar is drawn a little under half full.
  static std::atomic<float> halfway{0.42f};
  forms.Progress->Begin("Training prediction models ...", &halfway);
  shot(forms.Progress, "dialog-progress");
  forms.Progress->End();
  forms.Patience->Begin("Computing Spectrogram");
  shot(forms.Patience, "dialog-patience");
  forms.Patience->End();
  forms.message->ShowBusy("Couldn't match audio to score");
  shot(forms.message, "dialog-message");
  forms.message->hide();
  forms.SavePartialRehearsal->show();
  shot(forms.SavePartialRehearsal, "dialog-partial-rehearsal");
  forms.SavePartialRehearsal->hide();

  forms.Meters->show();
  forms.Meters->ShowLevel(0.7f);
  shot(forms.Meters, "dialog-meters");
  forms.Meters->hide();

  forms.PhaseVocoder->show();
  forms.PhaseVocoder->StartClick();
  // Gives the started vocoder 800 ms to run and draw before its picture. StopClick ends it before
  // the dialog hides.
  tour_settle(800);
  shot(forms.PhaseVocoder, "dialog-phase-vocoder");
  forms.PhaseVocoder->StopClick();
  forms.PhaseVocoder->hide();

  // The set-up tests as they look after a run (no sound card here).
  forms.MicControls->MicLevel->setValue(64);
  // These are filled in by hand so that the set-up test dialogs look as they do after a run.
  forms.MicControls->Feedback->setValue(78);
  forms.MicControls->Result->setScore(0.78f);
  forms.MicControls->Status->setText("Good: you are 21 dB louder than the orchestra in the microphone.");
  for (QWidget* w : std::initializer_list<QWidget*>{forms.MicControls, forms.ChooseDriver, forms.SoundCheck,
                                                    forms.InitSound}) {
    w->show();
    // Each picture is named from the dialog's object name in lower case. An object name of
    // "SoundCheck", for example, would give "dialog-soundcheck".
    shot(w, qPrintable("dialog-" + w->objectName().toLower()));
    w->hide();
  }
}

