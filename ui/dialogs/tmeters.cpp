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
  InputLevel->setEnabled(false);  // it shows; nothing is set here
  InputLevel->setMinimumHeight(220);
  InputLevel->setToolTip("The microphone's level: the top is full scale, each tick 15 dB");
  layout->addWidget(InputLevel, 1, Qt::AlignHCenter);
  setMinimumWidth(120);
}

void TMeters::ShowLevel(float level) {
  InputLevel->setValue(static_cast<int>(std::lround(100 * std::clamp(level, 0.0f, 1.0f))));
}
