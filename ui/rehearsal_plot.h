// Under the spectrogram, for a take that was rehearsed: how far the
// orchestra was from the soloist at each note they share, and the two
// tempi, over the measures the spectrogram shows.
#pragma once

#include <QWidget>

#include "app/rehearsal_plot.h"

class RehearsalPlot : public QWidget {
  Q_OBJECT
 public:
  // The ensemble's fixed scale: a note further apart sits on the edge with
  // its value beside it.
  static constexpr double ENSEMBLE_LIMIT_MS = 150;

  explicit RehearsalPlot(QWidget* parent = nullptr);
  void setPlot(const REHEARSAL_PLOT& plot);
  const REHEARSAL_PLOT& plot() const { return plot_; }
  bool empty() const { return plot_.ensemble.empty() && plot_.solo_tempo.empty(); }
  // The part of the score shown, whole notes; follows the spectrogram.
  void showRange(double from_pos, double to_pos);
  // Where a point is drawn, for the mouse (and its tests).
  QPointF pointAt(int index) const;
  QSize sizeHint() const override { return QSize(800, 220); }

 signals:
  void noteClicked(int solo_note);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  QRect ensembleBox() const;
  QRect tempoBox() const;
  double xOf(double pos) const;
  double yOfMs(double ms) const;

  REHEARSAL_PLOT plot_;
  double from_ = 0, to_ = 1;
};
