// The dialogs the main window opens whose own rules come with the other
// dialogs: each a form with its caption that says so, until it is built.
// Replace a line here with the form's own files when it is.
#pragma once

#include <QDialog>

class PendingDialog : public QDialog {
 public:
  PendingDialog(QWidget* parent, const char* object_name, const char* caption,
                const char* note = nullptr);
};

#define TEMBROOK_PENDING_FORM(Class, object_name, caption) \
  class Class : public PendingDialog {                      \
   public:                                                  \
    explicit Class(QWidget* parent = nullptr)               \
        : PendingDialog(parent, object_name, caption) {}    \
  };

TEMBROOK_PENDING_FORM(TChooseDriver, "ChooseDriver", "Set Audio Device")
TEMBROOK_PENDING_FORM(TSetInc, "SetInc", "Set Increment")
TEMBROOK_PENDING_FORM(Trange, "range", "choose range")
TEMBROOK_PENDING_FORM(TTune, "Tune", "Audio Settings")
TEMBROOK_PENDING_FORM(TProgress, "Progress", "Progress")
// Saving a take has already written its alignment when this shows.
class TAddTrain : public PendingDialog {
 public:
  explicit TAddTrain(QWidget* parent = nullptr)
      : PendingDialog(parent, "AddTrain", "Save Rehearsal",
                      "The take and its alignment are saved. To let the take teach Tembrook "
                      "your timing, run: tembrook-cli train PIECE add TAKE --player NAME") {}
};
TEMBROOK_PENDING_FORM(Tguideleteaudio, "guideleteaudio", "Delete Rehearsal")
TEMBROOK_PENDING_FORM(TSoundCheck, "SoundCheck", "Sound Check")
TEMBROOK_PENDING_FORM(TInitSound, "InitSound", "Sound Check")
TEMBROOK_PENDING_FORM(TTempo, "Tempo", "Set Tempo")
TEMBROOK_PENDING_FORM(TMeters, "Meters", "Meters")
TEMBROOK_PENDING_FORM(TEraseTraining, "EraseTraining", "Reset Training")
TEMBROOK_PENDING_FORM(TPhaseVocoder, "PhaseVocoder", "Phase Vocoder")
TEMBROOK_PENDING_FORM(TAudioOptions, "AudioOptions", "Audio Settings")
TEMBROOK_PENDING_FORM(TMicControls, "MicControls", "Microphone and Speaker Setup")
TEMBROOK_PENDING_FORM(TLiveOptions, "LiveOptions", "Live Options")
