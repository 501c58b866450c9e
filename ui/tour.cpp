// tembrook-tour: the window's scripted tour for ./run screenshots. Drives
// the forms as a user would and writes one PNG per step into OUT_DIR.
//
//   tembrook-tour OUT_DIR      (data root: $TEMBROOK_DATA, with the demo
//                               piece and a take of the player "Clara")
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <atomic>
#include <QMenu>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/engine_init.h"
#include "app/piece_load.h"
#include "app/players.h"
#include "app/take_session.h"
#include "engine/takes/take_catalog.h"
#include "engine/core/log.h"
#include "engine/performance/performance_state.h"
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
#include "ui/dialogs/tguisetup.h"
#include "ui/dialogs/tplayer.h"
#include "ui/dialogs/tscorex.h"
#include "ui/dialogs/torchestratimes.h"
#include "ui/forms.h"
#include "ui/help_window.h"
#include "ui/messages.h"
#include "ui/spectrogram_view.h"
#include "ui/tspect.h"
#include "ui/tour_steps.h"

namespace {

QString out_dir;
int step = 0;

void shot(QWidget* w, const char* name) {
  tour_settle(150);
  const QString path = QString("%1/%2-%3.png").arg(out_dir).arg(++step, 2, 10, QChar('0')).arg(name);
  if (!w->grab().save(path)) std::fprintf(stderr, "tembrook-tour: couldn't write %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

// A key as the keyboard sends it: to the widget with the focus (the
// measure box, the window's one), through the window's own filter.
void press(char c) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : forms.Spect;
  const Qt::KeyboardModifiers shift = std::isupper(static_cast<unsigned char>(c)) ? Qt::ShiftModifier : Qt::NoModifier;
  const int key = std::toupper(static_cast<unsigned char>(c));
  QKeyEvent down(QEvent::KeyPress, key, shift, QString(QChar(c)));
  QKeyEvent up(QEvent::KeyRelease, key, shift, QString(QChar(c)));
  QApplication::sendEvent(target, &down);
  QApplication::sendEvent(target, &up);
}

int fail(const char* what) {
  std::fprintf(stderr, "tembrook-tour: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return fail("usage: tembrook-tour OUT_DIR");
  out_dir = argv[1];
  QDir().mkpath(out_dir);
  InstanceLock lock;
  if (!lock.acquire() || !engine_init()) return fail("couldn't start the engine");
  messages_record(true);
  create_forms();
  TSpect* spect = forms.Spect;
  spect->resize(1280, 800);
  spect->show();
  spect->Main->setEnabled(true);  // as the start-up does once a device starts
  shot(spect, "start");

  forms.guisetup->show();
  shot(forms.guisetup, "setup");
  forms.guisetup->hide();

  read_player_list();
  forms.Player->ShowPlayers("Clara");
  forms.Player->show();
  shot(forms.Player, "player");
  forms.Player->hide();

  if (!init_player("Clara")) return fail("no player Clara (add her first)");
  forms.Scorex->show();
  forms.Scorex->ListBox1->setCurrentRow(0);
  shot(forms.Scorex, "piece");
  forms.Scorex->hide();

  choose_piece("demo");
  if (!load_selected_piece()) return fail("the demo piece does not load");
  spect->FinishPieceLoad();
  shot(spect, "piece-loaded");

  const std::vector<TAKE_SUMMARY> takes = list_takes();
  if (takes.empty()) return fail("Clara has no take of the demo");
  if (!spect->LoadTake(QString::fromStdString(takes.front().name))) return fail("the take does not load");
  spect->activateWindow();
  spect->EditMeasJump->setFocus();
  for (int i = 0; i < 9; ++i) press('f');
  shot(spect, "navigate");

  press('R');
  press('f');
  press('x');
  spect->markers_group->button(MARKERS_OUT)->click();
  shot(spect, "markers-out");
  spect->markers_group->button(MARKERS_IN_REST)->click();
  spect->accomp_group->button(0)->click();
  shot(spect, "with-accompaniment");
  spect->SpectBox->setZoom(8);
  spect->SpectBox->ensureVisible(score.solo[spect->view.current].frame);
  shot(spect, "zoomed");

  dialog_tour(shot);

  spect->EnterLiveMode();
  shot(spect, "live");

  // A rehearsal on the file device, paced like a sound card (or as fast as
  // it goes with TEMBROOK_TOUR_FAST=1, and no picture while it runs).
  const bool fast = getenv("TEMBROOK_TOUR_FAST") && std::string(getenv("TEMBROOK_TOUR_FAST")) == "1";
  setenv("TEMBROOK_SOLOIST", (std::string(TEMBROOK_SOURCE_DATA) + "/demo/solo.ogg").c_str(), 1);
  setenv("TEMBROOK_SOLOIST_PACED", fast ? "0" : "1", 1);
  spect->PerformLiveClick();
  QElapsedTimer running;
  running.start();
  bool mid_shot = false;
  while (spect->busy && running.elapsed() < 120000) {
    tour_settle(100);
    if (!fast && !mid_shot && running.elapsed() > 6000) {
      shot(spect, "rehearsing");
      mid_shot = true;
    }
  }
  shot(spect, "after-rehearsal");
  // The plot is the take's: opened again later, it is there again.
  spect->LoadTake(QString::fromStdString(takes.front().name));
  if (!list_takes().empty()) spect->LoadTake(QString::fromStdString(list_takes().back().name));
  spect->PitchAxis->setChecked(false);
  shot(spect, "rehearsed-take-hertz-axis");
  spect->PitchAxis->setChecked(true);

  auto* help = new HelpWindow(spect);
  help->show();
  shot(help, "user-guide");
  help->hide();
  // Main > Add Piece with a MusicXML score chosen (a MuseScore export).
  forms.AddPiece->show();
  forms.AddPiece->ChooseScore(QDir::cleanPath(QString(TEMBROOK_SOURCE_DATA) + "/../tests/fixtures/musicxml/twinkle.musicxml"));
  forms.AddPiece->ChooseOrchestra(QDir::homePath() + "/Music/twinkle-accompaniment.flac");
  shot(forms.AddPiece, "dialog-add-piece");
  forms.AddPiece->hide();
  // Main > Orchestra Note Times on the demo: a few onsets in, one line
  // moved by hand (green), not saved.
  if (forms.OrchestraTimes->Open()) {
    forms.OrchestraTimes->show();
    forms.OrchestraTimes->SpectBox->setZoom(6);
    for (char c : {'f', 'f', 'f', 'f', 'f', 'f', 'r', 'r', 'f'}) forms.OrchestraTimes->HandleKey(c, false);
    shot(forms.OrchestraTimes, "orchestra-note-times");
    forms.OrchestraTimes->hide();
  }
  forms.AboutBox->show();
  shot(forms.AboutBox, "about");
  forms.AboutBox->hide();

  for (const QString& m : recorded_messages()) std::printf("message: %s\n", qPrintable(m));
  spect->close();
  destroy_forms();
  return 0;
}
