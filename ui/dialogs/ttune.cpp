/*
 * Shows and applies the audio preferences. The tuning slider, the marker-sound radio buttons and
 * the opening-theme box each take effect as soon as the user changes them, through set_tuning,
 * set_marker_sound and set_opening_theme. showEvent loads the controls from settings with signals
 * blocked, so opening the dialog applies nothing. Save only closes it.
 */
#include "ui/dialogs/ttune.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/audio_settings.h"
#include "app/settings_files.h"
#include "engine/core/settings.h"
#include "ui/messages.h"

namespace {

// Builds one exclusive row of radio buttons inside box, with ids 0, 1, ... in caption order.
// idClicked reports these ids, so the caption order decides the value passed on: "Plucks" second
// means id 1.
QButtonGroup* radio_row(QWidget* owner, QGroupBox* box, std::initializer_list<const char*> captions) {
  auto* group = new QButtonGroup(owner);
  auto* row = new QHBoxLayout(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* r = new QRadioButton(caption);
    group->addButton(r, id++);
    row->addWidget(r);
  }
  row->addStretch();
  return group;
}

}  // namespace

TTune::TTune(QWidget* parent) : QDialog(parent) {
  setObjectName("Tune");
  setWindowTitle("Audio Settings");
  auto* layout = new QVBoxLayout(this);

  auto* tuning = new QGroupBox("Tuning");
  tuning->setToolTip("Tunes the orchestra to your A, up to a quarter tone either way");
  auto* tl = new QVBoxLayout(tuning);
  Tuning = new QSlider(Qt::Horizontal);
  // Slider positions map to cents through cents_at_position and back through tuning_position. A
  // tick marks every 20 positions.
  Tuning->setRange(TUNING_MIN_POSITION, TUNING_MAX_POSITION);
  Tuning->setTickPosition(QSlider::TicksBelow);
  Tuning->setTickInterval(20);
  Tuning->setMinimumWidth(300);
  TuningLabel = new QLabel("A = 440 Hz");
  TuningLabel->setAlignment(Qt::AlignCenter);
  tl->addWidget(Tuning);
  tl->addWidget(TuningLabel);
  layout->addWidget(tuning);

  auto* markers = new QGroupBox("Marker Sound");
  markers->setToolTip("What marks each note when a take plays with markers");
  MarkerSound = radio_row(this, markers, {"Clicks", "Plucks"});
  layout->addWidget(markers);

  PlayTheme = new QCheckBox("Play Theme on Startup");
  layout->addWidget(PlayTheme);

  auto* row = new QHBoxLayout;
  row->addStretch();
  SaveButton = new QPushButton("Save");
  SaveButton->setDefault(true);
  SaveButton->setToolTip("The tuning and marker sound are kept when Tembrook closes");
  row->addWidget(SaveButton);
  layout->addLayout(row);

  connect(Tuning, &QSlider::valueChanged, this, &TTune::TuningChange);
  // idClicked fires only on user clicks, so setChecked in showEvent never reaches
  // set_marker_sound.
  connect(MarkerSound, &QButtonGroup::idClicked, this, [](int id) { set_marker_sound(id); });
  connect(PlayTheme, &QCheckBox::toggled, this, &TTune::PlayThemeClick);
  connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TTune::showEvent(QShowEvent* event) {
  // The blockers last to the end of the function, so loading the slider and the checkbox calls
  // neither TuningChange nor PlayThemeClick. That is why the label is set by hand here.
  const QSignalBlocker a(Tuning), b(PlayTheme);
  Tuning->setValue(tuning_position(settings.tuning));
  TuningLabel->setText(QString::fromStdString(tuning_label(settings.tuning)));
  MarkerSound->button(settings.pluck_marker ? 1 : 0)->setChecked(true);
  // read_preferences runs before audio_intro is read, so the box shows the value as it stands
  // after that read.
  read_preferences();
  PlayTheme->setChecked(settings.audio_intro != 0);
  QDialog::showEvent(event);
}

// Updates the label from the slider position and applies the tuning at once.
void TTune::TuningChange(int position) {
  TuningLabel->setText(QString::fromStdString(tuning_label_at(position)));
  set_tuning(tuning_a(cents_at_position(position)));
}

void TTune::PlayThemeClick(bool checked) {
  // A false result means the preference couldn't be written. The box stays as the user toggled it.
  if (!set_opening_theme(checked))
    show_message(QString("Couldn't write %1").arg(QString::fromStdString(settings_path("preferences"))));
}
