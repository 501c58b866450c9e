// The main window: the take's spectrogram with its note markers, the piano
// strip, the Navigate, Live, Mix and Input panels, the menus and the
// status bar. It draws and forwards; the rules are app/window_rules.h's.
#pragma once

#include <QMainWindow>
#include <atomic>
#include <functional>

#include "app/rehearsal_plot.h"
#include "app/take_session.h"
#include "app/window_rules.h"

class ModePanel;
class PianoStrip;
class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class QToolButton;
class RehearsalPlot;
class RehearsalView;
class SpectrogramView;
class HelpWindow;
struct ORCHESTRA_TIMES;

class TSpect : public QMainWindow {
  Q_OBJECT
 public:
  TSpect();
  ~TSpect() override;

  // After a piece was loaded: menus, status bar, "player_state.dat".
  void FinishPieceLoad();
  // Redraws the window for the current piece and take.
  void RefreshView();
  // Opens a take and rebuilds the display; false (with a message) when it
  // cannot be read.
  bool LoadTake(const QString& name);
  void EnterNavigateMode();
  void EnterLiveMode();
  // The take shown was deleted: the window as after a piece load.
  void ShowNoTake();
  // The piece was loaded again (its marks changed); `take` is shown again
  // when it is not empty.
  void PieceReloaded(const QString& take);

  // The view state the rules work on.
  TAKE_VIEW view;
  SPECTROGRAM spectrogram;
  REHEARSAL_PLOT plot;
  bool busy = false;      // a rehearsal or a long job runs
  bool take_loaded() const { return view.take_loaded; }

  // Menus and their items, named as their handlers.
  QMenu *Main, *Options, *Custom, *SpectMenu, *HelpMenu;
  QAction* OrchestraTimes;
  QAction *ChoosePiece, *AddPieceItem, *ChoosePerf, *SaveTake, *DeleteTake, *Exit1;
  QAction *Intonation, *SetAudioDevice1, *ShowSolo, *MenuMicCheck, *MetersItem;
  QAction *SetTempo, *ResetTraining, *LiveSettingsMenu;
  QAction *SetIncrement, *Realign, *OutputWav, *PitchAxis;
  QAction *About, *HowTo;

  ModePanel *NavPanel, *LivePanel, *MixPanel, *InputPanel;
  QToolButton *ToolPlay, *StopButton, *NextNoteButton, *PreviousNoteButton, *MarkEarlierButton,
      *MarkLaterButton, *PauseButton, *UndoMarkButton, *ToolSaveButton, *ToolDeleteButton;
  QPushButton *BeginRehearsalButton, *StopRehearsalButton, *RangeButton;
  QLineEdit* EditMeasJump;
  QLabel* CueLight;
  QLabel* RangeLabel;
  QLabel* MixDesc;
  QSlider *MixBal, *MixCenter, *VolMix;
  QGroupBox *MarkersRadioGroup, *AccompRadioGroup;
  QButtonGroup *markers_group, *accomp_group;
  QProgressBar* InputLevTrack;
  QLabel* IncrementLabel;
  QList<QPushButton*> dev_buttons;  // hidden from the first show on
  SpectrogramView* SpectBox;
  PianoStrip* Piano;
  RehearsalPlot* PlotBox;
  RehearsalView* LiveView;  // in place of the spectrogram while a rehearsal runs
  QListWidget* ApartList;  // the notes the orchestra was apart from the soloist at
  QWidget* PlotPanel;      // the plot and that list
  QLabel* status_panels[6];
  QLabel* StatusLine;
  QTimer *PlayTimer, *NavTimer, *NavMoveTimer, *LiveTimer;

  // Handlers.
  void ChoosePieceClick();
  void AddPieceClick();
  void OrchestraTimesClick();
  // Writes the orchestra's note times as corrected and learns the
  // accompaniment-only model again, as a background job; the piece and
  // take shown are loaded again afterwards. False, with the message in
  // `report`, when it failed.
  bool SaveOrchestraTimes(const ORCHESTRA_TIMES& times, QString* report);
  void ChoosePerfClick();
  void SaveTakeClick();
  void DeleteTakeClick();
  void Exit1Click();
  void IntonationClick();
  void SetAudioDevice1Click();
  void ShowSoloClick();
  void MenuMicCheckClick();
  void SetTempoClick();
  void ResetTrainingClick();
  void LiveSettingsMenuClick();
  void SetIncrementClick();
  void RealignClick();
  void OutputWavClick();
  void AboutClick();
  void HowToClick();
  void PlayClick();
  void StopPlayClick();
  void PauseClick();
  void PerformLiveClick();
  void StopLiveClick();
  void RangeButtonClick();
  void SynthPerfClick();
  void OracleClick();
  void PhaseVocClick();
  void RetrainClick();
  void AccompTrainClick();
  void BugCatchClick();  // "Trn Aud Feats"
  void MetersClick();
  void MixBalChange();
  void MixCenterChange();
  void VolMixChange();
  void MarkersRadioGroupClick();
  void AccompRadioGroupClick();
  void EditMeasJumpKey(int key);
  // Makes a note of the range the current one (a click on the plot or the
  // list of notes apart).
  void goToNote(int note);

  // The keyboard table; true when the key was the window's.
  bool HandleKey(int key, bool ctrl);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  QWidget* buildPanels();
  void buildStatusBar();
  void rebuildDisplay();
  void showTakePlot();
  void refreshStatus();
  void refreshMix();
  void showCurrentNote();
  void stepBy(int n);
  void moveMarkerBy(int n);
  void startRepeat(QTimer* timer, std::function<void()> action);
  void stopRepeat();
  void setCueLight(bool on);
  // The rehearsal's view in place of the take's, or back.
  void showRehearsalView(bool on);
  // Begin offered when `can_begin`, Stop only while a rehearsal runs.
  void setRehearsalButtons(bool can_begin, bool running);
  void liveTick();
  void playTick();
  void beginRehearsalNow();
  void endRehearsal();
  void updateMenusForPiece(bool loaded);

  std::function<void()> repeat_action_;
  bool first_show_done_ = false;
  bool waiting_delay_ = false;
  int loop_pass_ = 1;  // of a looped range: which pass the next rehearsal is; 0 once stopped
  int stopped_frame_ = 0;  // where playback last stopped
  HelpWindow* help_ = nullptr;
};
