// The take's spectrogram with a marker line at every solo onset of its
// alignment, a ruler of measure numbers above and a pitch scale beside it.
// Draws what the view state says; decides nothing.
#pragma once

#include <QImage>
#include <QWidget>

#include "app/take_session.h"
#include "app/window_rules.h"

class QScrollBar;

class SpectrogramView : public QWidget {
  Q_OBJECT
 public:
  SpectrogramView(const TAKE_VIEW* view, QWidget* parent = nullptr);
  // The image from the take's levels: one column per frame, 512 rows.
  void setSpectrogram(const SPECTROGRAM& s);
  void clear();
  int frames() const { return image_.width(); }
  // Scrolls so that `frame` is in sight (with some room around it).
  void ensureVisible(int frame);
  // Where playback is, -1 for nowhere.
  void setPlayFrame(int frame);
  // Shown over the spectrogram while a rehearsal runs; empty: none.
  void setLiveCaption(const QString& caption);
  double zoom() const { return zoom_; }
  void setZoom(double pixels_per_frame);
  QScrollBar* scrollBar() const { return scroll_; }

 signals:
  void frameClicked(int frame);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  QRect imageRect() const;
  double frameToX(double frame) const;
  int xToFrame(int x) const;
  void updateScrollRange();

  const TAKE_VIEW* view_;
  QImage image_;
  QScrollBar* scroll_;
  double zoom_ = 3.0;  // logical pixels per frame
  int play_frame_ = -1;
  QString live_caption_;
};
