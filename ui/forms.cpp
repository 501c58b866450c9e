/*
 * Builds every dialog once, each parented to the main window, and stores them in the global forms
 * so handlers can reach one another through it. The main window comes first because every other
 * form needs it as parent. Constructors run in the order listed, so one that reached into forms
 * would find only the forms made before it. destroy_forms takes them all down by deleting the main
 * window.
 */
#include "ui/forms.h"

#include "ui/dialogs/taddpiece.h"
#include "ui/dialogs/torchestratimes.h"
#include "ui/dialogs/taddtrain.h"
#include "ui/dialogs/terasetraining.h"
#include "ui/dialogs/tguideleteaudio.h"
#include "ui/dialogs/tliveoptions.h"
#include "ui/dialogs/tmeters.h"
#include "ui/dialogs/tphasevocoder.h"
#include "ui/dialogs/tprogress.h"
#include "ui/dialogs/trange.h"
#include "ui/dialogs/tsetinc.h"
#include "ui/dialogs/ttempo.h"
#include "ui/dialogs/ttune.h"
#include "ui/dialogs/taboutbox.h"
#include "ui/dialogs/tchooseaudio.h"
#include "ui/dialogs/tchoosedriver.h"
#include "ui/dialogs/tinitsound.h"
#include "ui/dialogs/tmiccontrols.h"
#include "ui/dialogs/tsoundcheck.h"
#include "ui/dialogs/tguisetup.h"
#include "ui/dialogs/tmessage.h"
#include "ui/dialogs/tpatience.h"
#include "ui/dialogs/tplayer.h"
#include "ui/dialogs/tsavepartialrehearsal.h"
#include "ui/dialogs/tscorex.h"
#include "ui/tspect.h"

// Every pointer is null until create_forms runs, and show_message checks forms.message for exactly
// that.
FORMS forms;

void create_forms() {
  forms.Spect = new TSpect;
  // Each dialog below is a child of this window, so deleting the window deletes them as well.
  QWidget* main = forms.Spect;
  forms.ChooseDriver = new TChooseDriver(main);
  forms.guisetup = new Tguisetup(main);
  forms.SetInc = new TSetInc(main);
  forms.message = new Tmessage(main);
  forms.Player = new TPlayer(main);
  forms.range = new Trange(main);
  forms.Tune = new TTune(main);
  forms.Scorex = new TScorex(main);
  forms.Progress = new TProgress(main);
  forms.AddTrain = new TAddTrain(main);
  forms.ChooseAudio = new TChooseAudio(main);
  forms.guideleteaudio = new Tguideleteaudio(main);
  forms.SoundCheck = new TSoundCheck(main);
  forms.InitSound = new TInitSound(main);
  forms.Tempo = new TTempo(main);
  forms.Meters = new TMeters(main);
  forms.Patience = new TPatience(main);
  forms.AboutBox = new TAboutBox(main);
  forms.EraseTraining = new TEraseTraining(main);
  forms.PhaseVocoder = new TPhaseVocoder(main);
  forms.MicControls = new TMicControls(main);
  forms.SavePartialRehearsal = new TSavePartialRehearsal(main);
  forms.LiveOptions = new TLiveOptions(main);
  forms.AddPiece = new TAddPiece(main);
  forms.OrchestraTimes = new TOrchestraTimes(main);
}

void destroy_forms() {
  // The dialogs are the main window's children and go with it.
  delete forms.Spect;
  // A default FORMS nulls every pointer. show_message then sees no message form instead of a
  // deleted one.
  forms = FORMS{};
}
