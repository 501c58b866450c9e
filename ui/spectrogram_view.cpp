#include "ui/spectrogram_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "engine/listening/tokens.h"
#include "engine/score/positions.h"

namespace {

constexpr int AXIS_W = 34;   // the pitch scale at the left
constexpr int RULER_H = 18;  // measure numbers above
constexpr double MIN_ZOOM = 0.25, MAX_ZOOM = 12;
// The pitch axis: from A1 up to the top of the spectrum (4 kHz, past B7).
constexpr double LOW_HZ = 55.0, HIGH_HZ = ANALYSIS_RATE / 2.0;
constexpr double BIN_HZ = ANALYSIS_RATE / 2.0 / NUM_BINS;

// A perceptual map from black through purple and red to pale yellow, so
// that loudness reads as brightness in any light.
QVector<QRgb> magma() {
  static const int anchors[9][3] = {{0, 0, 4},      {28, 16, 68},   {79, 18, 123},
                                    {129, 37, 129}, {181, 54, 122}, {229, 80, 100},
                                    {251, 135, 97}, {254, 194, 135}, {252, 253, 191}};
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0 * 8;
    const int k = std::min(7, static_cast<int>(x));
    const double f = x - k;
    int c[3];
    for (int j = 0; j < 3; ++j)
      c[j] = static_cast<int>(std::lround(anchors[k][j] * (1 - f) + anchors[k + 1][j] * f));
    table[i] = qRgb(c[0], c[1], c[2]);
  }
  return table;
}

// The lines stand apart from the colour map, which runs from black through
// purple and magenta to yellow: cyan for a note placed by the alignment,
// green for one confirmed by hand, white and wider for the current note.
// None of these hues is in the map, and each line has a dark edge on both
// sides, so it shows on the bright partials as on the dark gaps between notes.
const QColor ALIGNED(0, 255, 255), CONFIRMED(80, 255, 80), CURRENT(255, 255, 255);

QPen marker_pen(int bits) {
  const bool current = bits & 2, confirmed = bits & 1;
  return QPen(confirmed ? CONFIRMED : current ? CURRENT : ALIGNED, current ? 4 : confirmed ? 3 : 2);
}

QPen marker_edge(const QPen& line) { return QPen(QColor(0, 0, 0, 200), line.widthF() + 2); }

}  // namespace

SpectrogramView::SpectrogramView(const TAKE_VIEW* view, QWidget* parent)
    : QWidget(parent), view_(view) {
  setObjectName("SpectBox");
  setMinimumHeight(200);
  setFocusPolicy(Qt::NoFocus);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  connect(scroll_, &QScrollBar::valueChanged, this, [this] {
    reportVisible();
    update();
  });
  setToolTip("The take: time runs left to right, pitch bottom to top; each line is a note the "
             "alignment found. Ctrl+wheel zooms in time; click a line to go to its note.");
}

void SpectrogramView::setPitchAxis(bool notes) {
  pitch_axis_ = notes;
  update();
}

double SpectrogramView::yOfHz(double hz) const {
  const QRect area = imageRect();
  if (pitch_axis_) {
    const double f = std::log(hz / LOW_HZ) / std::log(HIGH_HZ / LOW_HZ);
    return area.bottom() + 1 - f * area.height();
  }
  const double bin_px = area.height() >= NUM_BINS ? area.height() / double(NUM_BINS) : 1.0;
  return area.bottom() + 1 - hz / BIN_HZ * bin_px;
}

const QImage& SpectrogramView::pitchImage() {
  const int rows = imageRect().height();
  if (pitch_image_.height() == rows && pitch_image_.width() == image_.width()) return pitch_image_;
  QImage out(image_.width(), rows, QImage::Format_Indexed8);
  out.setColorTable(image_.colorTable());
  // Each row takes the loudest bin it covers: up high a row spans many
  // bins, down low a bin spans many rows.
  const double octaves = std::log2(HIGH_HZ / LOW_HZ);
  for (int r = 0; r < rows; ++r) {
    const double low = LOW_HZ * std::pow(2.0, octaves * (rows - 1 - r) / rows);
    const double high = LOW_HZ * std::pow(2.0, octaves * (rows - r) / rows);
    const int b0 = std::clamp(static_cast<int>(std::lround(low / BIN_HZ)), 0, NUM_BINS - 1);
    const int b1 = std::clamp(static_cast<int>(std::lround(high / BIN_HZ)), b0, NUM_BINS - 1);
    uchar* row = out.scanLine(r);
    for (int f = 0; f < image_.width(); ++f) {
      uchar loudest = 0;
      for (int b = b0; b <= b1; ++b) loudest = std::max(loudest, image_.constScanLine(NUM_BINS - 1 - b)[f]);
      row[f] = loudest;
    }
  }
  pitch_image_ = out;
  return pitch_image_;
}

void SpectrogramView::setSpectrogram(const SPECTROGRAM& s) {
  QImage image(s.frames, NUM_BINS, QImage::Format_Indexed8);
  image.setColorTable(magma());
  // Row 0 is the highest bin, so that pitch rises upwards.
  for (int k = 0; k < NUM_BINS; ++k) {
    uchar* row = image.scanLine(NUM_BINS - 1 - k);
    for (int f = 0; f < s.frames; ++f) row[f] = s.levels[static_cast<size_t>(f) * NUM_BINS + k];
  }
  image_ = image;
  pitch_image_ = QImage();
  scroll_->setValue(0);
  updateScrollRange();
  update();
}

void SpectrogramView::clear() {
  image_ = QImage();
  pitch_image_ = QImage();
  play_frame_ = -1;
  updateScrollRange();
  update();
}

QRect SpectrogramView::imageRect() const {
  return QRect(AXIS_W, RULER_H, std::max(1, width() - AXIS_W),
               std::max(1, height() - RULER_H - scroll_->sizeHint().height()));
}

double SpectrogramView::frameToX(double frame) const {
  return imageRect().left() + (frame - scroll_->value()) * zoom_;
}

int SpectrogramView::xToFrame(int x) const {
  return static_cast<int>(std::floor((x - imageRect().left()) / zoom_)) + scroll_->value();
}

void SpectrogramView::setFrozen(bool on) {
  if (on == frozen()) return;
  frozen_ = on ? grab() : QPixmap();
  if (!on) updateScrollRange();
  update();
}

void SpectrogramView::reportVisible() {
  if (image_.isNull() || frozen()) return;
  const int visible = static_cast<int>(imageRect().width() / zoom_);
  emit visibleFramesChanged(scroll_->value(), std::min(image_.width(), scroll_->value() + visible));
}

void SpectrogramView::updateScrollRange() {
  const int visible = static_cast<int>(imageRect().width() / zoom_);
  scroll_->setRange(0, std::max(0, image_.width() - visible));
  scroll_->setPageStep(std::max(1, visible));
  scroll_->setSingleStep(std::max(1, visible / 20));
  reportVisible();
}

void SpectrogramView::setZoom(double pixels_per_frame) {
  zoom_ = std::clamp(pixels_per_frame, MIN_ZOOM, MAX_ZOOM);
  updateScrollRange();
  update();
}

void SpectrogramView::ensureVisible(int frame) {
  const int visible = static_cast<int>(imageRect().width() / zoom_);
  const int margin = visible / 5;
  if (frame < scroll_->value() + margin || frame > scroll_->value() + visible - margin)
    scroll_->setValue(std::max(0, frame - visible / 3));
  update();
}

void SpectrogramView::setPlayFrame(int frame) {
  play_frame_ = frame;
  if (frame >= 0) ensureVisible(frame);
  update();
}

void SpectrogramView::resizeEvent(QResizeEvent*) {
  const int h = scroll_->sizeHint().height();
  scroll_->setGeometry(AXIS_W, height() - h, width() - AXIS_W, h);
  updateScrollRange();
}

void SpectrogramView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (frozen()) {
    p.fillRect(rect(), palette().window());
    p.drawPixmap(0, 0, frozen_);
    return;
  }
  const QRect area = imageRect();
  p.fillRect(rect(), palette().window());
  p.fillRect(area, QColor(0, 0, 4));
  if (image_.isNull()) {
    p.setPen(QColor(200, 200, 210));
    const QString text = view_->num_notes > 0
                 ? "No take of this piece is open.\nMain > Load Take opens one; click the Live panel to rehearse a new one."
                 : "Main > Choose Player+Piece to begin; Main > Add Piece makes a piece of your own score and recording.";
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
    return;
  }
  // Bins: 1 pixel each from the lowest up when the box is shorter than the
  // spectrum (the top bins are cut off), stretched when it is taller.
  const int rows = std::min(NUM_BINS, area.height());
  const QRect source_rows(0, NUM_BINS - rows, 0, rows);
  const double bin_px = area.height() >= NUM_BINS ? area.height() / double(NUM_BINS) : 1.0;
  const int first = scroll_->value();
  const int count = std::min(image_.width() - first, static_cast<int>(area.width() / zoom_) + 2);
  p.setClipRect(area);
  if (count > 0 && pitch_axis_) {
    const QImage& warped = pitchImage();
    p.drawImage(QRectF(area.left(), area.top(), count * zoom_, warped.height()), warped,
                QRect(first, 0, count, warped.height()));
  } else if (count > 0) {
    const QRect src(first, source_rows.top(), count, rows);
    const QRectF dst(area.left(), area.bottom() + 1 - rows * bin_px, count * zoom_, rows * bin_px);
    p.drawImage(dst, image_, src);
  }

  // The alignment's markers.
  const TAKE_VIEW& v = *view_;
  for (int n = v.first; n <= v.last && n < v.num_notes; ++n) {
    const SOLO_NOTE& note = v.notes[n];
    if (note.frame <= 0) continue;
    const bool current = n == v.current;
    if (!current && v.marker_mode == MARKERS_OUT) continue;
    if (!current && note_is_rest(note) && v.marker_mode != MARKERS_IN_REST) continue;
    const double x = frameToX(note.frame + 0.5);
    if (x < area.left() - 1 || x > area.right() + 1) continue;
    const QPen pen = marker_pen(marker_colour_bits(v, n));
    p.setPen(marker_edge(pen));
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    p.setPen(pen);
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  if (play_frame_ >= 0) {
    const double x = frameToX(play_frame_);
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  p.setClipping(false);

  // Measure numbers over the first marked note of each measure (a
  // pickup's notes come before measure 1's bar line).
  p.setPen(palette().windowText().color());
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  p.setFont(small);
  int last_measure = -1;
  double last_x = -1e9;
  for (int n = v.first; n <= v.last && n < v.num_notes; ++n) {
    const SOLO_NOTE& note = v.notes[n];
    const int m = printed_measure_of(note.wholerat);
    if (m == 0 || m == last_measure || note.frame <= 0) continue;
    last_measure = m;
    const MEASURE& measure = score.measure[m];
    const double x = frameToX(note.frame + 0.5);
    if (x < area.left() || x > area.right() || x - last_x < 24) continue;
    last_x = x;
    p.drawText(QRectF(x - 20, 0, 40, RULER_H), Qt::AlignCenter,
               measure.pass > 1 ? QString("%1'").arg(measure.number) : QString::number(measure.number));
  }

  // Note names on the pitch scale: every C, and G and E where an octave
  // has room (on the linear scale the low octaves lie close: a label needs
  // room).
  p.setPen(palette().windowText().color());
  double last_label_y = 1e9;
  const double octave_px = pitch_axis_ ? area.height() / std::log2(HIGH_HZ / LOW_HZ) : 0;
  for (int midi = 24; midi <= 107; ++midi) {
    const int step = midi % 12;
    const bool named = step == 0 || (octave_px > 90 && (step == 4 || step == 7));
    if (!named) continue;
    const double hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    const double y = yOfHz(hz);
    if (y > area.bottom() || y < area.top() + 6 || last_label_y - y < 14) continue;
    last_label_y = y;
    p.drawLine(QPointF(AXIS_W - (step == 0 ? 6 : 3), y), QPointF(AXIS_W - 1, y));
    p.drawText(QRectF(0, y - 8, AXIS_W - 7, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(pitch_text(midi)));
  }
}

void SpectrogramView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (event->modifiers() & Qt::ControlModifier) {
    // Zoom about the frame under the pointer.
    const int anchor = xToFrame(static_cast<int>(event->position().x()));
    const double offset = event->position().x() - imageRect().left();
    setZoom(zoom_ * std::pow(1.25, steps));
    scroll_->setValue(std::max(0, anchor - static_cast<int>(offset / zoom_)));
  } else {
    const double dx = event->angleDelta().x() ? event->angleDelta().x() / 120.0 : steps;
    scroll_->setValue(scroll_->value() - static_cast<int>(dx * scroll_->singleStep() * 3));
  }
  event->accept();
}

void SpectrogramView::mousePressEvent(QMouseEvent* event) {
  if (!image_.isNull() && !frozen() && imageRect().contains(event->position().toPoint()))
    emit frameClicked(xToFrame(static_cast<int>(event->position().x())));
}
