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
TEMBROOK_PENDING_FORM(TSoundCheck, "SoundCheck", "Sound Check")
TEMBROOK_PENDING_FORM(TInitSound, "InitSound", "Sound Check")
TEMBROOK_PENDING_FORM(TMicControls, "MicControls", "Microphone and Speaker Setup")
