// A piano keyboard that lights the pitches of the current note: those it
// attacks brightly, those still held from before more softly.
#pragma once

#include <QWidget>

#include "engine/score/score_model.h"

class PianoStrip : public QWidget {
  Q_OBJECT
 public:
  explicit PianoStrip(QWidget* parent = nullptr);
  void setSounding(const SOUNDING* sounding);  // null: no keys lit
  QSize sizeHint() const override { return QSize(600, 48); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SOUNDING lit_;
};
