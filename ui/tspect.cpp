/*
 * Builds the main window, which has menus, four mode panels (Navigate, Live, Mix, Input), the
 * spectrogram with its piano strip, the rehearsal plot and a status bar. Clicks, held buttons and
 * keys go into functions that change the shared `view` state, and the window redraws after each
 * one. The window reads and writes the shared `view`, `take`, `score`, `busy` and `performance`
 * state. The first show disables the menus. FinishPieceLoad enables the piece's menus and clears
 * any take. LoadTake then rebuilds the display and enters Navigate mode. An application-wide event
 * filter sends keys pressed anywhere in the window to the key table in HandleKey.
 */
#include "ui/tspect.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "app/add_piece.h"
#include "app/piece_load.h"
#include "engine/audio/audio_format.h"
#include "engine/audio/wav_export.h"
#include "engine/core/clock.h"
#include "app/players.h"
#include "app/rehearsal.h"
#include "app/settings_files.h"
#include "app/startup.h"
#include "app/take_list.h"
#include "app/take_playback.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/core/settings.h"
#include "engine/performance/performance_state.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"
#include "ui/dialogs/taddpiece.h"
#include "ui/dialogs/tchoosedriver.h"
#include "ui/dialogs/tmiccontrols.h"
#include "ui/dialogs/taddtrain.h"
#include "ui/dialogs/tguideleteaudio.h"
#include "ui/dialogs/tprogress.h"
#include "ui/dialogs/tsetinc.h"
#include "ui/dialogs/ttempo.h"
#include "ui/dialogs/terasetraining.h"
#include "ui/dialogs/tliveoptions.h"
#include "ui/dialogs/ttune.h"
#include "ui/dialogs/taboutbox.h"
#include "ui/dialogs/tchooseaudio.h"
#include "ui/dialogs/tguisetup.h"
#include "ui/dialogs/tpatience.h"
#include "ui/forms.h"
#include "ui/help_window.h"
#include "ui/messages.h"
#include "ui/mode_panel.h"
#include "ui/note_buttons.h"
#include "ui/piano_strip.h"
#include "ui/rehearsal_plot.h"
#include "ui/rehearsal_view.h"
#include "ui/spectrogram_view.h"

namespace {

// Status bar panels: caption and width.
const struct {
  const char* caption;
  // The minimum pixel width of the panel. refreshStatus writes the caption, a space and the value,
  // and buildStatusBar gives the Piece panel alone a stretch of 2.
  int width;
} STATUS_PANELS[6] = {{"Player:", 115}, {"Piece:", 380}, {"Meas:", 185},
                      {"Take:", 80},    {"Pos:", 250},   {"Frame:", 50}};

QSlider* mix_slider(const QString& hint, int lo, int hi) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setRange(lo, hi);
  s->setToolTip(hint);
  // The slider takes no focus, so keyboard focus stays on the measure box or the window, where
  // eventFilter handles the keys.
  s->setFocusPolicy(Qt::NoFocus);
  s->setMinimumWidth(110);
  return s;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TSpect::TSpect() {
  setObjectName("Spect");
  setWindowTitle("Tembrook");
  // buildMenus must come first, because the connect of PitchAxis further down needs the action to
  // exist. buildPanels likewise creates the button groups and buttons that are used below.
  buildMenus();

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addWidget(buildPanels());

  // The view keeps a pointer to this window's `view` and reads the navigation state directly from
  // it.
  SpectBox = new SpectrogramView(&view);
  Piano = new PianoStrip;
  PlotBox = new RehearsalPlot;
  ApartList = new QListWidget;
  ApartList->setObjectName("ApartList");
  ApartList->setFocusPolicy(Qt::NoFocus);
  ApartList->setToolTip("The notes where the orchestra was more than 50 ms from you: click one to go to it");
  ApartList->setMaximumWidth(260);
  PlotPanel = new QWidget;
  auto* plot_row = new QHBoxLayout(PlotPanel);
  plot_row->setContentsMargins(0, 0, 0, 0);
  plot_row->addWidget(PlotBox, 1);
  plot_row->addWidget(ApartList);
  // The plot panel stays hidden until showTakePlot finds a non-empty plot for a loaded take.
  PlotPanel->hide();
  auto* split = new QSplitter(Qt::Vertical);
  auto* upper = new QWidget;
  auto* upper_layout = new QVBoxLayout(upper);
  upper_layout->setContentsMargins(0, 0, 0, 0);
  upper_layout->setSpacing(2);
  upper_layout->addWidget(SpectBox, 1);
  upper_layout->addWidget(Piano);
  LiveView = new RehearsalView;
  LiveView->hide();
  upper_layout->addWidget(LiveView, 1);
  split->addWidget(upper);
  split->addWidget(PlotPanel);
  // The splitter's stretch factors of 3:1 give the spectrogram area three quarters of the height
  // at first.
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);
  setCentralWidget(central);
  buildStatusBar();

  // Four timers run here. PlayTimer (10 ms) drives playTick, and LiveTimer (50 ms) drives
  // liveTick. NavTimer (25 ms) and NavMoveTimer (50 ms) repeat held navigation buttons.
  PlayTimer = new QTimer(this);
  PlayTimer->setInterval(10);
  NavTimer = new QTimer(this);
  NavTimer->setInterval(25);
  NavMoveTimer = new QTimer(this);
  NavMoveTimer->setInterval(50);
  LiveTimer = new QTimer(this);
  LiveTimer->setInterval(50);
  // Both repeat timers run whatever action startRepeat stored. Once stopRepeat has cleared the
  // action, a late timeout does nothing.
  connect(NavTimer, &QTimer::timeout, this, [this] { if (repeat_action_) repeat_action_(); });
  connect(NavMoveTimer, &QTimer::timeout, this, [this] { if (repeat_action_) repeat_action_(); });
  connect(LiveTimer, &QTimer::timeout, this, &TSpect::liveTick);
  connect(PlayTimer, &QTimer::timeout, this, &TSpect::playTick);
  connect(PlotBox, &RehearsalPlot::noteClicked, this, &TSpect::goToNote);
  connect(PitchAxis, &QAction::toggled, SpectBox, &SpectrogramView::setPitchAxis);
  connect(ApartList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { goToNote(item->data(Qt::UserRole).toInt()); });
  // When the spectrogram scrolls or zooms, its first and last visible frames are turned into score
  // positions. The plot then shows the same stretch of the piece.
  connect(SpectBox, &SpectrogramView::visibleFramesChanged, this, [this](int first, int last) {
    PlotBox->showRange(position_at_frame(view, first), position_at_frame(view, last));
  });
  // A click on the spectrogram moves to the note nearest the clicked frame. It works only when the
  // window is idle in Navigate mode with a take loaded. A note before view.first, or the note
  // already current, is ignored.
  connect(SpectBox, &SpectrogramView::frameClicked, this, [this](int frame) {
    if (busy || view.playing || !view.take_loaded || view.live_mode) return;
    const int note = note_nearest_frame(view, frame);
    if (note < view.first || note == view.current) return;
    view.current = note;
    showCurrentNote();
  });

  // The filter is installed on the application rather than the window, so it also sees key presses
  // sent to other top-level widgets (see eventFilter). The destructor removes it.
  qApp->installEventFilter(this);
  resize(1180, 760);
}

TSpect::~TSpect() {
  // The check on qApp covers the case where the window is destroyed after the application object
  // is gone.
  if (qApp) qApp->removeEventFilter(this);
}

void TSpect::buildMenus() {
  // The helper adds a menu entry, wires its triggered signal to a member handler, and returns the
  // action so it can be enabled or disabled later.
  auto item = [this](QMenu* menu, const QString& caption, void (TSpect::*handler)()) {
    QAction* a = menu->addAction(caption);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  Main = menuBar()->addMenu("&Main");
  ChoosePiece = item(Main, "Choose Player+Piece", &TSpect::ChoosePieceClick);
  AddPieceItem = item(Main, "Add Piece", &TSpect::AddPieceClick);
  OrchestraTimes = item(Main, "Orchestra Note Times", &TSpect::OrchestraTimesClick);
  ChoosePerf = item(Main, "Load Take", &TSpect::ChoosePerfClick);
  SaveTake = item(Main, "Save Take", &TSpect::SaveTakeClick);
  DeleteTake = item(Main, "Delete Take", &TSpect::DeleteTakeClick);
  Main->addSeparator();
  Exit1 = item(Main, "Exit", &TSpect::Exit1Click);
  Options = menuBar()->addMenu("&Options");
  Intonation = item(Options, "Audio Settings", &TSpect::IntonationClick);
  SetAudioDevice1 = item(Options, "Set Audio Device", &TSpect::SetAudioDevice1Click);
  ShowSolo = item(Options, "Show Solo Part", &TSpect::ShowSoloClick);
  MenuMicCheck = item(Options, "Test Mic/Speaker Setup", &TSpect::MenuMicCheckClick);
  MetersItem = item(Options, "Input Meter", &TSpect::MetersClick);
  Custom = menuBar()->addMenu("&Custom");
  SetTempo = item(Custom, "Set Tempo", &TSpect::SetTempoClick);
  ResetTraining = item(Custom, "Reset Training", &TSpect::ResetTrainingClick);
  LiveSettingsMenu = item(Custom, "Live Options", &TSpect::LiveSettingsMenuClick);
  SpectMenu = menuBar()->addMenu("&Spect");
  SetIncrement = item(SpectMenu, "Set Increment", &TSpect::SetIncrementClick);
  Realign = item(SpectMenu, "Realign", &TSpect::RealignClick);
  OutputWav = item(SpectMenu, "Output Wave", &TSpect::OutputWavClick);
  SpectMenu->addSeparator();
  // This action is made directly rather than through `item` because it is checkable. Its toggled
  // signal is wired to the spectrogram's axis in the constructor.
  PitchAxis = SpectMenu->addAction("Pitch Scale in Notes");
  PitchAxis->setCheckable(true);
  PitchAxis->setChecked(true);  // a solo instrument's range, octave by octave
  HelpMenu = menuBar()->addMenu("&Help");
  About = item(HelpMenu, "About", &TSpect::AboutClick);
  HowTo = item(HelpMenu, "HowTo", &TSpect::HowToClick);
}

QWidget* TSpect::buildPanels() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);

  // Navigate: step through the take, listen, correct the markers.
  NavPanel = new ModePanel("Navigate");
  NavPanel->setToolTip("Step through the take, listen to it and correct its alignment");
  auto* nav = new QGridLayout(NavPanel->body());
  nav->setContentsMargins(0, 0, 0, 0);
  nav->setHorizontalSpacing(3);
  // Play, stop, pause, the note steps, the marker moves, undo and the measure box come from one
  // shared builder. Only the play and undo tooltips are given here.
  const NOTE_BUTTONS nb = make_note_buttons("Play from current position (p)", "Undo mark (u)");
  ToolPlay = nb.play;
  StopButton = nb.stop;
  PauseButton = nb.pause;
  PreviousNoteButton = nb.previous_note;
  NextNoteButton = nb.next_note;
  MarkEarlierButton = nb.mark_earlier;
  MarkLaterButton = nb.mark_later;
  UndoMarkButton = nb.undo_mark;
  EditMeasJump = nb.measure;
  ToolSaveButton = tool_button("Save", "Save take");
  ToolDeleteButton = tool_button("Delete", "Delete take");
  nav->addWidget(ToolPlay, 0, 0);
  nav->addWidget(StopButton, 0, 1);
  nav->addWidget(PauseButton, 0, 2);
  nav->addWidget(PreviousNoteButton, 1, 0);
  nav->addWidget(NextNoteButton, 1, 1);
  nav->addWidget(EditMeasJump, 1, 2);
  nav->addWidget(MarkEarlierButton, 2, 0);
  nav->addWidget(MarkLaterButton, 2, 1);
  nav->addWidget(UndoMarkButton, 2, 2);
  nav->addWidget(ToolSaveButton, 3, 0);
  nav->addWidget(ToolDeleteButton, 3, 1);

  MarkersRadioGroup = new QGroupBox("Markers");
  MarkersRadioGroup->setToolTip("Mark notes with vertical lines in spectrogram and add clicks in playback");
  // The buttons get ids 0, 1 and 2 in the order In, Out, In + Rest. These ids become
  // view.marker_mode directly, and button(MARKERS_...) looks the buttons up by id.
  markers_group = new QButtonGroup(this);
  auto* mk = new QVBoxLayout(MarkersRadioGroup);
  mk->setContentsMargins(6, 2, 6, 2);
  int id = 0;
  for (const char* caption : {"In", "Out", "In + Rest"}) {
    auto* r = new QRadioButton(caption);
    r->setFocusPolicy(Qt::NoFocus);
    markers_group->addButton(r, id++);
    mk->addWidget(r);
  }
  AccompRadioGroup = new QGroupBox("Accomp");
  AccompRadioGroup->setToolTip("Mix in accompaniment");
  // Id 0 is "In" and id 1 is "Out". AccompRadioGroupClick turns the ensemble on only for id 0, and
  // the defaults check id 1.
  accomp_group = new QButtonGroup(this);
  auto* ac = new QVBoxLayout(AccompRadioGroup);
  ac->setContentsMargins(6, 2, 6, 2);
  id = 0;
  for (const char* caption : {"In", "Out"}) {
    auto* r = new QRadioButton(caption);
    r->setFocusPolicy(Qt::NoFocus);
    accomp_group->addButton(r, id++);
    ac->addWidget(r);
  }
  ac->addStretch();
  // The two group boxes span all four rows of the grid, in columns 3 and 4.
  nav->addWidget(MarkersRadioGroup, 0, 3, 4, 1);
  nav->addWidget(AccompRadioGroup, 0, 4, 4, 1);
  IncrementLabel = new QLabel;
  nav->addWidget(IncrementLabel, 3, 2);
  layout->addWidget(NavPanel, 5);

  // Live: rehearse the range with the orchestra.
  LivePanel = new ModePanel("Live");
  LivePanel->setToolTip("Rehearse the chosen range with the orchestra");
  auto* live = new QGridLayout(LivePanel->body());
  live->setContentsMargins(0, 0, 0, 0);
  BeginRehearsalButton = new QPushButton("\u25CF Begin rehearsal");
  BeginRehearsalButton->setToolTip("Begin rehearsal");
  StopRehearsalButton = new QPushButton("Stop rehearsal");
  StopRehearsalButton->setToolTip("Stop rehearsal");
  StopRehearsalButton->setEnabled(false);  // until a rehearsal runs
  RangeButton = new QPushButton("Range...");
  RangeButton->setToolTip("Select range of measures");
  // None of these buttons takes the focus, so keys keep reaching the measure box or the window.
  for (QPushButton* b : {BeginRehearsalButton, StopRehearsalButton, RangeButton}) b->setFocusPolicy(Qt::NoFocus);
  CueLight = new QLabel;
  CueLight->setObjectName("CueLight");
  CueLight->setFixedSize(22, 22);
  CueLight->setToolTip("Lit while the orchestra waits for your cue");
  RangeLabel = new QLabel;
  RangeLabel->setWordWrap(true);
  live->addWidget(BeginRehearsalButton, 0, 0, 1, 2);
  live->addWidget(StopRehearsalButton, 1, 0, 1, 2);
  live->addWidget(RangeButton, 2, 0);
  auto* cue_row = new QHBoxLayout;
  cue_row->addWidget(CueLight);
  cue_row->addWidget(new QLabel("cue"));
  cue_row->addStretch();
  live->addLayout(cue_row, 2, 1);
  live->addWidget(RangeLabel, 3, 0, 1, 2);
  layout->addWidget(LivePanel, 2);

  // Mix: what is heard, each mix with its own settings.
  MixPanel = new ModePanel("Mix");
  auto* mix = new QGridLayout(MixPanel->body());
  mix->setContentsMargins(0, 0, 0, 0);
  MixDesc = new QLabel;
  MixDesc->setObjectName("MixDesc");
  MixDesc->setMinimumWidth(200);
  // Balance and panning run from 0 to MIX_SCALE. Volume runs between its own minimum and maximum
  // positions.
  MixBal = mix_slider("Balance between channels", 0, MIX_SCALE);
  MixCenter = mix_slider("Panning between channels", 0, MIX_SCALE);
  VolMix = mix_slider("Volume", MIX_VOLUME_MIN_POSITION, MIX_VOLUME_MAX_POSITION);
  mix->addWidget(MixDesc, 0, 0, 1, 2);
  mix->addWidget(new QLabel("Balance"), 1, 0);
  mix->addWidget(MixBal, 1, 1);
  mix->addWidget(new QLabel("Panning"), 2, 0);
  mix->addWidget(MixCenter, 2, 1);
  mix->addWidget(new QLabel("Volume"), 3, 0);
  mix->addWidget(VolMix, 3, 1);
  layout->addWidget(MixPanel, 3);

  // Input: the microphone's level.
  InputPanel = new ModePanel("Input");
  auto* input = new QVBoxLayout(InputPanel->body());
  input->setContentsMargins(0, 0, 0, 0);
  InputLevTrack = new QProgressBar;
  InputLevTrack->setObjectName("InputLevTrack");
  InputLevTrack->setOrientation(Qt::Vertical);
  InputLevTrack->setRange(0, 100);
  InputLevTrack->setTextVisible(false);
  InputLevTrack->setToolTip("Mic Level when recording and premix solo level in playback");
  input->addWidget(InputLevTrack, 1, Qt::AlignHCenter);
  layout->addWidget(InputPanel, 0);

  // Development commands: hidden from the first show on.
  for (const char* caption : {"SynthPerf", "Oracle", "PhaseVoc", "Retrain", "AccompTrain", "Trn Aud Feats"}) {
    auto* b = new QPushButton(caption);
    dev_buttons.append(b);
    layout->addWidget(b);
  }
  connect(dev_buttons[0], &QPushButton::clicked, this, &TSpect::SynthPerfClick);
  connect(dev_buttons[1], &QPushButton::clicked, this, &TSpect::OracleClick);
  connect(dev_buttons[2], &QPushButton::clicked, this, &TSpect::PhaseVocClick);
  connect(dev_buttons[3], &QPushButton::clicked, this, &TSpect::RetrainClick);
  connect(dev_buttons[4], &QPushButton::clicked, this, &TSpect::AccompTrainClick);
  connect(dev_buttons[5], &QPushButton::clicked, this, &TSpect::BugCatchClick);

  connect(ToolPlay, &QToolButton::clicked, this, &TSpect::PlayClick);
  connect(StopButton, &QToolButton::clicked, this, &TSpect::StopPlayClick);
  connect(PauseButton, &QToolButton::clicked, this, &TSpect::PauseClick);
  connect(UndoMarkButton, &QToolButton::clicked, this, [this] {
    // The display is redrawn only when undo_mark reports that a mark was undone, and only while
    // nothing is busy or playing.
    if (!busy && !view.playing && undo_mark(&view)) showCurrentNote();
  });
  // Held buttons repeat: stepping every 25 ms, marker moves every 50 ms.
  connect(NextNoteButton, &QToolButton::pressed, this, [this] { startRepeat(NavTimer, [this] { stepBy(1); }); });
  connect(PreviousNoteButton, &QToolButton::pressed, this, [this] { startRepeat(NavTimer, [this] { stepBy(-1); }); });
  connect(MarkEarlierButton, &QToolButton::pressed, this,
          [this] { startRepeat(NavMoveTimer, [this] { moveMarkerBy(-1); }); });
  connect(MarkLaterButton, &QToolButton::pressed, this,
          [this] { startRepeat(NavMoveTimer, [this] { moveMarkerBy(1); }); });
  for (QToolButton* b : {NextNoteButton, PreviousNoteButton, MarkEarlierButton, MarkLaterButton})
    connect(b, &QToolButton::released, this, &TSpect::stopRepeat);
  connect(ToolSaveButton, &QToolButton::clicked, this, &TSpect::SaveTakeClick);
  connect(ToolDeleteButton, &QToolButton::clicked, this, &TSpect::DeleteTakeClick);
  connect(BeginRehearsalButton, &QPushButton::clicked, this, &TSpect::PerformLiveClick);
  connect(StopRehearsalButton, &QPushButton::clicked, this, &TSpect::StopLiveClick);
  connect(RangeButton, &QPushButton::clicked, this, &TSpect::RangeButtonClick);
  connect(MixBal, &QSlider::valueChanged, this, &TSpect::MixBalChange);
  connect(MixCenter, &QSlider::valueChanged, this, &TSpect::MixCenterChange);
  connect(VolMix, &QSlider::valueChanged, this, &TSpect::VolMixChange);
  connect(markers_group, &QButtonGroup::idClicked, this, &TSpect::MarkersRadioGroupClick);
  connect(accomp_group, &QButtonGroup::idClicked, this, &TSpect::AccompRadioGroupClick);
  connect(NavPanel, &ModePanel::clicked, this, &TSpect::EnterNavigateMode);
  connect(LivePanel, &ModePanel::clicked, this, &TSpect::EnterLiveMode);
  return row;
}

void TSpect::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("Status");
  for (int i = 0; i < 6; ++i) {
    status_panels[i] = new QLabel(STATUS_PANELS[i].caption);
    status_panels[i]->setMinimumWidth(STATUS_PANELS[i].width);
    status_panels[i]->setFrameShape(QFrame::StyledPanel);
    // The Piece panel gets a stretch of 2 and the others none. The status line added after them,
    // with a stretch of 3, takes the rest of the bar.
    bar->addWidget(status_panels[i], i == 1 ? 2 : 0);
  }
  StatusLine = new QLabel;
  StatusLine->setObjectName("StatusLine");
  bar->addWidget(StatusLine, 3);
}

void TSpect::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The set-up below runs once. Later shows, after the window has been hidden, leave the menus and
  // mode alone.
  if (first_show_done_) return;
  first_show_done_ = true;
  // Nothing to navigate or rehearse until a piece and a take are there.
  SpectMenu->setEnabled(false);
  Custom->setEnabled(false);
  // Main is disabled here, and updateMenusForPiece does not enable it again.
  Main->setEnabled(false);
  Options->setEnabled(false);
  ChoosePerf->setEnabled(false);
  OrchestraTimes->setEnabled(false);
  MenuMicCheck->setEnabled(false);
  ToolSaveButton->setEnabled(false);
  ToolDeleteButton->setEnabled(false);
  EditMeasJump->setEnabled(false);
  for (QPushButton* b : dev_buttons) b->hide();
  NavPanel->setActive(false);
  LivePanel->setActive(false);
  // Markers start on In and accompaniment on Out (id 1), the same defaults rebuildDisplay sets for
  // each take.
  markers_group->button(MARKERS_IN)->setChecked(true);
  accomp_group->button(1)->setChecked(true);
  SpectBox->setEnabled(false);
  setCueLight(false);
  refreshMix();
  refreshStatus();
}

void TSpect::updateMenusForPiece(bool loaded) {
  // Enables what needs a piece but no take. SpectMenu and DeleteTake wait for rebuildDisplay,
  // which runs once a take loads.
  Options->setEnabled(loaded);
  Custom->setEnabled(loaded);
  ChoosePerf->setEnabled(loaded);
  OrchestraTimes->setEnabled(loaded);
  SaveTake->setEnabled(loaded);
}

void TSpect::ShowNoTake() {
  // Clears the take display: the view is reset to the take's note range with 0 frames. Unlike
  // FinishPieceLoad, it leaves the live mode, the Live panel, the menus and the title as they
  // were.
  view_reset_for_take(&view, take.range.firstnote, take.range.lastnote, 0);
  spectrogram = SPECTROGRAM{};
  SpectBox->clear();
  SpectBox->setEnabled(false);
  Piano->setSounding(nullptr);
  PlotPanel->hide();
  NavPanel->setActive(false);
  ToolSaveButton->setEnabled(false);
  ToolDeleteButton->setEnabled(false);
  EditMeasJump->setEnabled(false);
  refreshStatus();
}

void TSpect::PieceReloaded(const QString& shown) {
  // live_mode is read before FinishPieceLoad clears it. After the named take (if any) is loaded
  // again, Live mode is entered again, unless EnterLiveMode refuses.
  const bool live = view.live_mode;
  FinishPieceLoad();
  if (!shown.isEmpty()) LoadTake(shown);
  if (live) EnterLiveMode();
}

void TSpect::FinishPieceLoad() {
  setRehearsalButtons(false, false);
  updateMenusForPiece(true);
  // A new piece: no take yet, the whole piece as the range.
  view_reset_for_take(&view, take.range.firstnote, take.range.lastnote, 0);
  view.live_mode = false;
  spectrogram = SPECTROGRAM{};
  SpectBox->clear();
  SpectBox->setEnabled(false);
  Piano->setSounding(nullptr);
  PlotPanel->hide();
  NavPanel->setActive(false);
  LivePanel->setActive(false);
  ToolSaveButton->setEnabled(false);
  ToolDeleteButton->setEnabled(false);
  EditMeasJump->setEnabled(false);
  // Closes the set-up dialog if it is open and marks it accepted.
  forms.guisetup->accept();
  // A failure to write the player's state file is only logged. The piece is shown anyway.
  if (!finish_piece_load_files()) log_line("couldn't write %s", settings_path("player_state.dat").c_str());
  setWindowTitle(qs(selection().title) + " \u2014 Tembrook");
  refreshStatus();
  refreshMix();
  // The load warning is shown last, after the title, status and mix show the new piece.
  if (!piece_load_warning().empty()) show_message(qs(piece_load_warning()));
}

void TSpect::RefreshView() {
  refreshStatus();
  refreshMix();
  SpectBox->update();
}

bool TSpect::LoadTake(const QString& name) {
  // The patience box covers both opening the take and computing its spectrogram.
  forms.Patience->Begin("Computing Spectrogram");
  // A damaged file of the take is a message, never the end of the window.
  QString damaged;
  std::string note;
  bool ok = false;
  try {
    ok = open_take(name.toStdString(), &note);
    if (ok) rebuildDisplay();
  } catch (const Stop& stop) {
    damaged = stop.what();
  }
  forms.Patience->End();
  // Only one message is shown, in this order of precedence: damage, then a failed open, then a
  // note from open_take.
  if (!damaged.isEmpty()) show_message("Couldn't read take " + name + ": " + damaged);
  else if (!ok) show_message("Couldn't read take " + name);
  else if (!note.empty()) show_message("Take " + name + ": " + QString::fromStdString(note));
  return ok;
}

void TSpect::rebuildDisplay() {
  // Sizes the view to the take's note range and its frame count, which is what makes a take count
  // as loaded.
  view_reset_for_take(&view, take.range.firstnote, take.range.lastnote, take_frames());
  // setChecked emits no idClicked, so MarkersRadioGroupClick and AccompRadioGroupClick do not run
  // for these two lines.
  accomp_group->button(1)->setChecked(true);
  markers_group->button(MARKERS_IN)->setChecked(true);
  take_spectrogram(&spectrogram);
  SpectBox->setSpectrogram(spectrogram);
  SpectBox->setEnabled(true);
  Piano->setSounding(nullptr);
  ToolSaveButton->setEnabled(true);
  ToolDeleteButton->setEnabled(true);
  EditMeasJump->setEnabled(true);
  SpectMenu->setEnabled(true);
  DeleteTake->setEnabled(true);
  IncrementLabel->setText(qs(increment_description(view.inc_num, view.inc_den)));
  showTakePlot();
  // The display finishes in Navigate mode, unless can_enter_navigate refuses.
  EnterNavigateMode();
}

void TSpect::showTakePlot() {
  // The orchestra is heard one regrouped block plus the device's offset
  // after its output time line says.
  rehearsal_plot_of_take((VOCODER_HOP + io_offset()) / double(DEVICE_RATE), &plot);
  PlotBox->setPlot(plot);
  SpectBox->reportVisible();
  ApartList->clear();
  // Lists each note where the orchestra was more than 50 ms from the soloist, which is the same
  // threshold the tooltip and the fallback line name. Entries with no solo note are skipped. An
  // entry of -63.4 ms, for example, reads "<bar/beat>: 63 ms early". The note's index is kept as
  // item data, so a click can jump to it.
  for (const ENSEMBLE_POINT& e : notes_apart(plot, 50)) {
    if (e.solo_note < 0) continue;
    const QString text = QString("%1: %2 ms %3")
                             .arg(qs(bar_beat_text(score.solo[e.solo_note].wholerat)))
                             .arg(std::lround(std::fabs(e.async_ms)))
                             .arg(e.async_ms > 0 ? "late" : "early");
    auto* item = new QListWidgetItem(text, ApartList);
    item->setData(Qt::UserRole, e.solo_note);
  }
  // The reassuring line appears only when there was a plot to check.
  if (ApartList->count() == 0 && !PlotBox->empty()) ApartList->addItem("The orchestra kept within 50 ms.");
  PlotPanel->setVisible(!PlotBox->empty());
  SpectBox->update();
}

void TSpect::goToNote(int note) {
  // Jumps only when idle, with a take loaded, to a note inside view.first..view.last.
  if (busy || view.playing || !view.take_loaded || note < view.first || note > view.last) return;
  view.current = note;
  showCurrentNote();
}

void TSpect::refreshStatus() {
  auto set = [this](int i, const QString& value) {
    status_panels[i]->setText(QString(STATUS_PANELS[i].caption) + " " + value);
  };
  set(0, qs(selection().player));
  set(1, qs(selection().title));
  QString meas;
  // The measures are shown only when the range holds at least one note and the score has solo
  // notes. Otherwise both the panel and RangeLabel are left empty.
  if (take.range.lastnote >= take.range.firstnote && score.num_solo > 0)
    meas = QString("%1 to %2").arg(pos_string(take.range.start).c_str(), pos_string(take.range.end).c_str());
  set(2, meas);
  set(3, take.name[0] ? QString(take.name).section('.', -1) : QString());
  set(4, qs(status_position(view)));
  set(5, qs(status_frame(view)));
  StatusLine->setText(qs(status_line(view)));
  RangeLabel->setText(meas.isEmpty() ? QString() : "Measures " + meas);
}

void TSpect::refreshMix() {
  // The Mix panel shows the settings of whichever mix the current view selects, so it is refreshed
  // after any change to the view.
  const MIX_KIND kind = mix_kind(view);
  MixDesc->setText(qs(mix_description(kind)));
  // Signals are blocked while the sliders are moved, so that MixBalChange and the other handlers
  // do not write the shown values back as if the user had moved them.
  for (QSlider* s : {MixBal, MixCenter, VolMix}) s->blockSignals(true);
  MixBal->setValue(mix_balance_position(kind));
  MixCenter->setValue(mix_pan_position(kind));
  VolMix->setValue(mix_volume_position(kind));
  for (QSlider* s : {MixBal, MixCenter, VolMix}) s->blockSignals(false);
  // Balance and panning are enabled and disabled together.
  MixBal->setEnabled(mix_balance_enabled(kind));
  MixCenter->setEnabled(mix_balance_enabled(kind));
}

void TSpect::showCurrentNote() {
  const bool in_range = view.current >= view.first && view.current <= view.last;
  // The piano shows the current note only when it lies in the take's range. The spectrogram
  // scrolls to it only when its frame is above 0.
  Piano->setSounding(in_range ? &score.solo[view.current].sounding : nullptr);
  if (in_range && score.solo[view.current].frame > 0) SpectBox->ensureVisible(score.solo[view.current].frame);
  SpectBox->update();
  refreshStatus();
}

void TSpect::stepBy(int n) {
  // Stepping and marker moves are refused while busy, while playing, or with no take. They redraw
  // only when the view function reports a change.
  if (busy || view.playing || !view.take_loaded) return;
  if (step_note(&view, n)) showCurrentNote();
}

void TSpect::moveMarkerBy(int n) {
  if (busy || view.playing || !view.take_loaded) return;
  if (move_marker(&view, n)) showCurrentNote();
}

void TSpect::startRepeat(QTimer* timer, std::function<void()> action) {
  action();
  // The action runs once at the press. The timer is started only if, 400 ms later, the action is
  // still stored. A release before then clears it, so a short press gives exactly one step.
  repeat_action_ = std::move(action);
  // The first repeat waits as a held key does.
  QTimer::singleShot(400, timer, [this, timer] {
    if (repeat_action_) timer->start();
  });
}

void TSpect::stopRepeat() {
  repeat_action_ = nullptr;
  NavTimer->stop();
  NavMoveTimer->stop();
}

bool TSpect::HandleKey(int key, bool ctrl) {
  // Tells apply_key whether a live performance is running (performing) or some other job is
  // (busy), so the key table can choose what it allows.
  view.performing = busy && performance.live_lock.load();
  view.busy = busy && !view.performing;
  const KEY_EFFECT effect = apply_key(&view, key, ctrl);
  switch (effect) {
    case KEY_IGNORED: return false;
    case KEY_REDRAW: showCurrentNote(); return true;
    case KEY_PLAY: PlayClick(); return true;
    case KEY_STOP: StopPlayClick(); return true;
    case KEY_PAUSE: PauseClick(); return true;
    // Moves to the note at the frame where playback last stopped.
    case KEY_TO_STOPPED:
      view.current = note_at_frame(view, stopped_frame_);
      showCurrentNote();
      return true;
    case KEY_STOP_PERFORMANCE: StopLiveClick(); return true;
  }
  // Returns true when the key was used, which lets eventFilter swallow it.
  return false;
}

bool TSpect::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are handled. Every other event passes through untouched.
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  auto* key = static_cast<QKeyEvent*>(event);
  // A box shown and hidden at once (the patience box while a take loads)
  // can be left active, in Qt's eyes, when the window manager's focus
  // change arrives after it hid: the keys it gets go to whatever has the
  // focus here, the measure box or the window.
  if (widget && widget != this && widget->isWindow() && !widget->isVisible()) {
    activateWindow();
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QApplication::sendEvent(focusWidget() ? focusWidget() : this, &copy);
    return true;
  }
  // Keys meant for other windows, such as an open dialog, take their normal path.
  if (!widget || widget->window() != this) return false;
  // A performance stops at any key.
  if (busy && performance.live_lock.load()) {
    StopLiveClick();
    return true;
  }
  // The measure box takes digits and its editing keys; Return jumps. Every
  // other key is the window's, so that the keys work wherever the focus is.
  if (widget == EditMeasJump && !(key->modifiers() & Qt::ControlModifier)) {
    const int k = key->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Backspace || k == Qt::Key_Delete ||
        k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End ||
        k == Qt::Key_Tab || k == Qt::Key_Backtab)
      return false;
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      EditMeasJumpKey(k);
      return true;
    }
  }
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  // Ctrl+E is the only Ctrl combination the window handles itself. Every other one is left to Qt,
  // menu shortcuts among them.
  if (ctrl && key->key() == Qt::Key_E) return HandleKey('e', true);
  if (ctrl || key->text().isEmpty()) return false;
  // The key goes in as the character it typed, so Shift+R arrives as 'R' and the table can tell
  // case apart. A character outside Latin-1 arrives as 0.
  const bool handled = HandleKey(key->text().at(0).toLatin1(), false);
  // A key the table does not use types nothing into the measure box.
  return handled || widget == EditMeasJump;
}

void TSpect::EditMeasJumpKey(int) {
  // The box is emptied whatever happens. A measure that is not a number, or that has no first note
  // (a negative result), changes nothing.
  bool ok = false;
  const int measure = EditMeasJump->text().toInt(&ok);
  EditMeasJump->clear();
  if (!ok || busy || view.playing) return;
  const int note = first_note_of_measure(view, measure);
  if (note < 0) return;
  view.current = note;
  showCurrentNote();
}

void TSpect::MarkersRadioGroupClick() {
  // The checked id becomes the marker mode as it stands. mix_kind reads the view, so the Mix panel
  // is refreshed after the change.
  view.marker_mode = markers_group->checkedId();
  refreshMix();
  SpectBox->update();
}

void TSpect::AccompRadioGroupClick() {
  // Only the "In" button (id 0) mixes the accompaniment in.
  view.ensemble = accomp_group->checkedId() == 0;
  refreshMix();
}

// Each slider writes to the mix that is current for the view. refreshMix blocks these handlers
// while it positions the sliders.
void TSpect::MixBalChange() { set_mix_balance(mix_kind(view), MixBal->value()); }
void TSpect::MixCenterChange() { set_mix_pan(mix_kind(view), MixCenter->value()); }
void TSpect::VolMixChange() { set_mix_volume(mix_kind(view), VolMix->value()); }

void TSpect::EnterNavigateMode() {
  // performing is brought up to date before can_enter_navigate reads it, so a running performance
  // is taken into account.
  view.performing = busy && performance.live_lock.load();
  if (!can_enter_navigate(view)) return;
  view.live_mode = false;
  NavPanel->setActive(true);
  LivePanel->setActive(false);
  // The mic/speaker test is offered only in Live mode.
  MenuMicCheck->setEnabled(false);
  refreshMix();
  refreshStatus();
  SpectBox->update();
}

void TSpect::EnterLiveMode() {
  // Live mode needs solo notes and the orchestra check. Begin is enabled only when no job is
  // running.
  if (score.num_solo == 0) return;
  if (!can_enter_live(view, orchestra_present())) return;
  view.live_mode = true;
  NavPanel->setActive(false);
  LivePanel->setActive(true);
  setRehearsalButtons(!busy, false);
  MenuMicCheck->setEnabled(true);
  refreshMix();
  if (headphones_notice_due()) show_message(HEADPHONES_NOTICE);
}

void TSpect::ChoosePieceClick() {
  if (busy) return;
  forms.guisetup->exec();
}

void TSpect::AddPieceClick() {
  if (busy || view.playing) return;
  if (forms.AddPiece->exec() != QDialog::Accepted) return;
  // The import loads pieces as it goes: the piece shown is loaded again
  // after it, unless the new one takes its place.
  const std::string shown_tag = selection().tag;
  const QString shown_take = take_loaded() ? QString(take.name) : QString();
  // progress and outcome are locals captured by reference. outcome is read after run_job returns.
  std::atomic<float> progress{0};
  ADD_PIECE_OUTCOME outcome;
  auto job = [request = forms.AddPiece->request(), &progress, &outcome] {
    return add_piece_job(request, &progress, &outcome);
  };
  const bool added =
      run_job(job, "Adding the piece: reading the score, finding the orchestra's notes in its recording ...", &progress);
  find_pieces();
  // The new piece is loaded only if a player is chosen and the job succeeded. On success the
  // function returns before the shown piece is restored.
  if (added && !selection().player.empty()) {
    choose_piece(outcome.tag);
    if (load_selected_piece()) {
      FinishPieceLoad();
      RefreshView();
      show_message(qs(outcome.report));
      return;
    }
  }
  // The piece shown is back before a message lets the window draw again.
  if (!shown_tag.empty()) {
    choose_piece(shown_tag);
    if (load_selected_piece()) PieceReloaded(shown_take);
    else ShowNoTake();
  }
  if (added) show_message(qs(outcome.report + "Choose it under Main > Choose Player+Piece."));
  else show_message(qs(outcome.failure));
}

void TSpect::ChoosePerfClick() {
  if (busy || view.playing) return;
  if (take_details().empty()) {
    const SELECTION& chosen = selection();
    // The message is filled with the player, the title and the piece's tag.
    show_message(QString(NO_TAKES_YET).arg(qs(chosen.player), qs(chosen.title), qs(chosen.tag)));
    return;
  }
  // A cancelled choice, or an accepted one with no take chosen, loads nothing.
  if (forms.ChooseAudio->exec() != QDialog::Accepted || forms.ChooseAudio->chosen.isEmpty()) return;
  LoadTake(forms.ChooseAudio->chosen);
}

void TSpect::SaveTakeClick() {
  // "Save Rehearsal" writes the alignment as placed now, or nothing.
  if (busy || view.playing || !view.take_loaded) return;
  forms.AddTrain->exec();
}

void TSpect::DeleteTakeClick() {
  if (busy || view.playing || !view.take_loaded) return;
  forms.guideleteaudio->exec();
}

void TSpect::Exit1Click() { close(); }

void TSpect::closeEvent(QCloseEvent* event) {
  // A running performance is asked to stop and waited for; a take that
  // plays stops; the settings are kept.
  if (performance.live_lock.load()) {
    // The performance is stopped first. If a rehearsal was still running, it is then finished with
    // false, before playback stops, the device is released and the mix settings are saved.
    stop_performance();
    if (busy) finish_rehearsal(false, nullptr);
  }
  if (view.playing) StopPlayClick();
  release_rehearsal_device();
  // A failed write of the mix settings is logged, and the window closes anyway.
  if (!write_mix_settings()) log_line("couldn't write %s", settings_path("parms.mix").c_str());
  if (help_) help_->close();
  event->accept();
}

void TSpect::IntonationClick() { forms.Tune->exec(); }
void TSpect::SetAudioDevice1Click() { forms.ChooseDriver->exec(); }
void TSpect::MenuMicCheckClick() { forms.MicControls->exec(); }
void TSpect::SetTempoClick() {
  // Beside the window: an open editor is refreshed when training changes.
  forms.Tempo->show();
  forms.Tempo->raise();
}
void TSpect::ResetTrainingClick() { forms.EraseTraining->exec(); }
void TSpect::LiveSettingsMenuClick() { forms.LiveOptions->exec(); }
void TSpect::SetIncrementClick() {
  forms.SetInc->exec();
  // The increment label is refreshed whatever the dialog's result.
  IncrementLabel->setText(qs(increment_description(view.inc_num, view.inc_den)));
}
void TSpect::AboutClick() { forms.AboutBox->exec(); }

void TSpect::HowToClick() {
  // The help window is created on first use, as a child of this window, and then reused and
  // raised.
  if (!help_) help_ = new HelpWindow(this);
  help_->show();
  help_->raise();
}

void TSpect::ShowSoloClick() {
  const std::string pdf = solo_part_pdf();
  if (pdf.empty()) {
    show_message("Couldn't locate score file");
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qs(pdf))))
    show_message(QString("No program of this desktop opened %1.  Open it by hand.").arg(qs(pdf)));
}

void TSpect::RealignClick() {
  if (busy || view.playing || !view.take_loaded) return;
  // A failed realignment still rebuilds the display. The current note is put back afterwards,
  // because rebuildDisplay resets the view.
  const bool ok = run_job(realign_job, "Realigning Audio ...  Please Wait.", alignment_progress());
  if (!ok) show_message("Parse Failed");
  const int current = view.current;
  rebuildDisplay();
  view.current = current;
  showCurrentNote();
}

void TSpect::OutputWavClick() {
  if (busy || view.playing || !view.take_loaded) return;
  // The proposed file name is the take's name plus ".wav". The gain reported by the job appears in
  // the status line.
  const QString proposed = QString(take.name) + ".wav";
  const QString path = QFileDialog::getSaveFileName(this, "Output Wave", proposed, "Wave files (*.wav)");
  if (path.isEmpty()) return;
  double gain_db = 0;
  std::atomic<float> progress{0};
  if (!run_job([out = path.toStdString(), &progress, &gain_db] { return output_wave_job(out, &progress, &gain_db); },
               "Creating Wave File", &progress))
    show_message("Couldn't write " + path);
  else
    StatusLine->setText("Wrote " + path + " (" + qs(export_gain_text(gain_db)) + ")");
}
