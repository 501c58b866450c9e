// The take's spectrogram with a marker line at every solo onset of its
// alignment, a ruler of measure numbers above and a pitch scale beside it.
// Draws what the view state says; decides nothing.
#pragma once

#include <QImage>
#include <QPixmap>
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
  double zoom() const { return zoom_; }
  void setZoom(double pixels_per_frame);
  QScrollBar* scrollBar() const { return scroll_; }
  // Pitch upwards in equal steps per octave, labelled with note names (a
  // solo instrument's range gets the height), or frequency in equal steps.
  void setPitchAxis(bool notes);
  bool pitchAxis() const { return pitch_axis_; }
  // The height in the image area of a frequency, for the axis and tests.
  double yOfHz(double hz) const;
  // Says which frames are in sight (visibleFramesChanged).
  void reportVisible();
  // While a job rewrites the piece's notes, the view shows the picture it
  // had and reads none of them; unfrozen, it draws them again.
  void setFrozen(bool on);
  bool frozen() const { return !frozen_.isNull(); }

 signals:
  void frameClicked(int frame);
  // The frames in sight changed (a scroll, a zoom, a resize).
  void visibleFramesChanged(int first, int last);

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
  // The image as drawn on the pitch axis: rows of the image area's height.
  const QImage& pitchImage();

  QImage image_;
  QImage pitch_image_;  // made again when the height changes
  bool pitch_axis_ = true;
  QScrollBar* scroll_;
  double zoom_ = 3.0;  // logical pixels per frame
  int play_frame_ = -1;
  QPixmap frozen_;
};
