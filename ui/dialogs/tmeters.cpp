/*
 * Shows the microphone level on a read-only vertical slider with a dB reading under it. ShowLevel
 * maps the level linearly onto both: the slider runs 0..100 and the reading runs 80 dB across it.
 */
#include "ui/dialogs/tmeters.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

TMeters::TMeters(QWidget* parent) : QDialog(parent) {
  setObjectName("Meters");
  setWindowTitle("Meters");
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel("Input Level");
  caption->setAlignment(Qt::AlignHCenter);
  layout->addWidget(caption);
  InputLevel = new QSlider(Qt::Vertical);
  InputLevel->setRange(0, 100);
  InputLevel->setTickPosition(QSlider::TicksBothSides);
  InputLevel->setTickInterval(25);
  // It shows; nothing is set here, yet it keeps its colours.
  InputLevel->setAttribute(Qt::WA_TransparentForMouseEvents);
  InputLevel->setFocusPolicy(Qt::NoFocus);
  InputLevel->setMinimumHeight(220);
  InputLevel->setToolTip("The microphone's level: the top is full scale, each tick 20 dB");
  layout->addWidget(InputLevel, 1, Qt::AlignHCenter);
  Reading = new QLabel;
  Reading->setAlignment(Qt::AlignHCenter);
  layout->addWidget(Reading);
  setMinimumWidth(120);
  // The form starts at zero, which reads "silent".
  ShowLevel(0);
}

void TMeters::ShowLevel(float level) {
  level = std::clamp(level, 0.0f, 1.0f);
  // For example, a level of 0.5 puts the slider at 50, and 0.25 puts it at 25, one tick.
  InputLevel->setValue(static_cast<int>(std::lround(100 * level)));
  // The meter's rule: 25 steps a decade, so 0 is 80 dB below full scale.
  Reading->setText(level > 0 ? QString("%1 dB").arg(std::lround(80 * level - 80)) : QString("silent"));
}
