/*
 * Lets the user choose the audio device from those offered now. showEvent lists
 * offered_audio_devices and preselects the window's current device, but only when a saved choice
 * exists or that device is the only one. Otherwise nothing is selected and the hint asks for a
 * choice. DoneClick switches the window's device, logs it, closes, then writes the choice with the
 * whole list as offered.
 */
#include "ui/dialogs/tchoosedriver.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/audio_devices.h"
#include "engine/core/log.h"
#include "platform/audio/device_choice.h"
#include "ui/messages.h"

namespace {
constexpr const char* CHOOSE = "Please choose driver from list.";
}

TChooseDriver::TChooseDriver(QWidget* parent) : QDialog(parent) {
  setObjectName("ChooseDriver");
  setWindowTitle("Set Audio Device");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("The sound card Tembrook listens and plays on (one input, two outputs, 48 kHz):");
  text->setWordWrap(true);
  layout->addWidget(text);
  DriverList = new QListWidget;
  DriverList->setMinimumSize(420, 160);
  DriverList->setToolTip("With the file device nothing is heard: takes can be viewed and corrected only");
  layout->addWidget(DriverList);
  Hint = new QLabel;
  layout->addWidget(Hint);
  DoneButton = new QPushButton("Done");
  DoneButton->setDefault(true);
  layout->addWidget(DoneButton, 0, Qt::AlignRight);
  connect(DoneButton, &QPushButton::clicked, this, &TChooseDriver::DoneClick);
  connect(DriverList, &QListWidget::currentRowChanged, this, &TChooseDriver::selectionChanged);
  connect(DriverList, &QListWidget::itemDoubleClicked, this, &TChooseDriver::DoneClick);
}

void TChooseDriver::showEvent(QShowEvent* event) {
  // The cards present now; the one in use stays selected.
  DriverList->clear();
  const std::vector<std::string> offered = offered_audio_devices();
  const std::string& current = window_device();
  const DEVICE_CHOICE kept = read_device_choice(drivers_path());
  for (const std::string& d : offered) {
    DriverList->addItem(QString::fromStdString(d));
    // Without a saved choice and with several devices, nothing is preselected, so the user has to
    // pick one.
    if (d == current && (kept.exists || offered.size() == 1)) DriverList->setCurrentRow(DriverList->count() - 1);
  }
  selectionChanged();
  QDialog::showEvent(event);
}

void TChooseDriver::selectionChanged() {
  // The hint shows only while no row is selected and clears as soon as one is.
  Hint->setText(DriverList->currentRow() < 0 ? CHOOSE : "");
}

void TChooseDriver::DoneClick() {
  if (DriverList->currentRow() < 0) {
    show_message(CHOOSE);
    return;
  }
  std::vector<std::string> offered;
  // The list as offered is collected from the widget in its shown order, to be saved with the
  // choice.
  for (int i = 0; i < DriverList->count(); ++i) offered.push_back(DriverList->item(i)->text().toStdString());
  const std::string chosen = DriverList->currentItem()->text().toStdString();
  set_window_device(chosen);
  log_line("chose audio device %s", chosen.c_str());
  accept();
  // The dialog is accepted before writing, so a failed write only warns; the chosen device is
  // already in use for this session.
  if (!write_device_choice(drivers_path(), chosen, offered))
    show_message(QString("Couldn't write %1: the choice holds until Tembrook closes.")
                     .arg(QString::fromStdString(drivers_path())));
}
