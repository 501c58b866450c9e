// Every form of the program, created once at start-up in a fixed order and
// reused (the main window first). The handlers reach one another through
// `forms`.
#pragma once

class TSpect;
class TChooseDriver;
class Tguisetup;
class TSetInc;
class Tmessage;
class TPlayer;
class Trange;
class TTune;
class TScorex;
class TProgress;
class TAddTrain;
class TChooseAudio;
class Tguideleteaudio;
class TSoundCheck;
class TInitSound;
class TTempo;
class TMeters;
class TPatience;
class TAboutBox;
class TEraseTraining;
class TPhaseVocoder;
class TMicControls;
class TSavePartialRehearsal;
class TLiveOptions;
class TAddPiece;
class TOrchestraTimes;

struct FORMS {
  TSpect* Spect = nullptr;
  TChooseDriver* ChooseDriver = nullptr;
  Tguisetup* guisetup = nullptr;
  TSetInc* SetInc = nullptr;
  Tmessage* message = nullptr;
  TPlayer* Player = nullptr;
  Trange* range = nullptr;
  TTune* Tune = nullptr;
  TScorex* Scorex = nullptr;
  TProgress* Progress = nullptr;
  TAddTrain* AddTrain = nullptr;
  TChooseAudio* ChooseAudio = nullptr;
  Tguideleteaudio* guideleteaudio = nullptr;
  TSoundCheck* SoundCheck = nullptr;
  TInitSound* InitSound = nullptr;
  TTempo* Tempo = nullptr;
  TMeters* Meters = nullptr;
  TPatience* Patience = nullptr;
  TAboutBox* AboutBox = nullptr;
  TEraseTraining* EraseTraining = nullptr;
  TPhaseVocoder* PhaseVocoder = nullptr;
  TMicControls* MicControls = nullptr;
  TSavePartialRehearsal* SavePartialRehearsal = nullptr;
  TLiveOptions* LiveOptions = nullptr;
  TAddPiece* AddPiece = nullptr;
  TOrchestraTimes* OrchestraTimes = nullptr;
};

extern FORMS forms;

// In the start-up order; the main window owns none of the others.
void create_forms();
void destroy_forms();
