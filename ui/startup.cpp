#include "ui/startup.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "app/audio_devices.h"
#include "app/engine_init.h"
#include "app/settings_files.h"
#include "app/startup.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "ui/dialogs/tchoosedriver.h"
#include "ui/dialogs/tguisetup.h"
#include "ui/dialogs/tmessage.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

namespace {

// A stop of the engine inside a handler is shown, and the program ends
// with a failure status; the take recorded so far stays on disk.
class TembrookApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const Stop& stop) {
      show_message(stop.what());
      exit(1);
    } catch (const std::exception& e) {
      show_message(QString("Tembrook stopped: ") + e.what());
      exit(1);
    }
    return false;
  }
};

}  // namespace

void startup_continue() {
  TSpect* spect = forms.Spect;
  spect->Main->setEnabled(false);
  spect->Options->setEnabled(false);
  spect->Custom->setEnabled(false);
  spect->SpectMenu->setEnabled(false);
  spect->HelpMenu->setEnabled(true);
  if (!mix_settings_problem().empty()) show_message(QString::fromStdString(mix_settings_problem()));
  startup_audio_levels();
  const std::string clip = startup_opening_clip();
  if (!clip.empty() && opening_clip_start(clip)) {
    // The clip plays on the callback; its stream closes once it is over.
    auto* watch = new QTimer(spect);
    QObject::connect(watch, &QTimer::timeout, [watch] {
      if (opening_clip_playing()) return;
      opening_clip_stop();
      watch->deleteLater();
    });
    watch->start(200);
  }
  log_line("listing the audio devices");
  if (count_audio_devices() == 0) return;  // the file device is always offered
  log_line("checking whether the audio devices changed since the last choice");
  if (new_audio_devices_exist()) forms.ChooseDriver->exec();
  log_line("opening and closing the chosen audio device");
  std::string why;
  // Without a working sound card the window still shows takes; rehearsing
  // and playing say why they cannot.
  if (!audio_device_starts(&why)) show_message(QString("Couldn't access audio device.  ") + QString::fromStdString(why));
  spect->Main->setEnabled(true);
  log_line("showing the choice of player and piece");
  forms.guisetup->exec();
}

int tembrook_main(int argc, char** argv) {
  TembrookApplication app(argc, argv);
  QApplication::setApplicationName("Tembrook");
  QApplication::setApplicationDisplayName("Tembrook");
  InstanceLock lock;
  if (!lock.acquire()) {
    // Another Tembrook, or a data root that cannot be locked: each says which.
    Tmessage message;
    message.ShowText(QString::fromStdString(lock.message()));
    return 1;
  }
  if (!engine_init()) {
    Tmessage message;
    message.ShowText(QString::fromStdString(engine_init_failure()));
    return 1;
  }
  // A take cut off by a crash, a kill or a power cut is recovered now.
  const std::string recovered = recover_takes_at_start();
  if (!recovered.empty()) log_line("%s", recovered.c_str());
  prepare_performance_tables();
  create_forms();
  forms.Spect->show();
  QTimer::singleShot(0, &startup_continue);
  const int status = app.exec();
  destroy_forms();
  return status;
}
