// Under the spectrogram after a rehearsal: how far the orchestra was from
// the soloist at each note they share, and the two tempi, over the score.
#pragma once

#include <QWidget>

#include "app/rehearsal_plot.h"

class RehearsalPlot : public QWidget {
  Q_OBJECT
 public:
  explicit RehearsalPlot(QWidget* parent = nullptr);
  void setPlot(const REHEARSAL_PLOT& plot);
  bool empty() const { return plot_.ensemble.empty() && plot_.solo_tempo.empty(); }
  QSize sizeHint() const override { return QSize(800, 220); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  REHEARSAL_PLOT plot_;
};
