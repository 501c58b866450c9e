/*
 * Draws a rehearsed take as two boxes stacked over one shared span of score positions. The upper
 * box shows each shared note's orchestra-minus-soloist offset on a fixed scale of plus or minus
 * ENSEMBLE_LIMIT_MS. The lower box shows the soloist's and orchestra's tempo curves, scaled to the
 * plot's tempo_lo to tempo_hi. setPlot replaces the data and resets the span to the plot's own
 * range, and showRange moves it afterwards. xOf maps positions through from_ and to_ for both
 * boxes. pointAt is the one geometry shared by painting and clicks, so a click finds the point
 * that was drawn.
 */
#include "ui/rehearsal_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Margins in pixels: LEFT holds the axis labels, TOP the ensemble title, GAP the tempo legend
// between the boxes, BOTTOM the measure numbers.
constexpr int LEFT = 64, RIGHT = 16, GAP = 22, TOP = 20, BOTTOM = 22;
const QColor SOLOIST(40, 110, 220), ORCHESTRA(230, 110, 20);

}  // namespace

RehearsalPlot::RehearsalPlot(QWidget* parent) : QWidget(parent) {
  setObjectName("RehearsalPlot");
  setMinimumHeight(180);
  setToolTip("For a rehearsed take: above, how late (+) or early (-) the orchestra was at each note "
             "it shares with you (click a point to go to its note); below, your tempo and the orchestra's.");
}

void RehearsalPlot::setPlot(const REHEARSAL_PLOT& plot) {
  plot_ = plot;
  from_ = plot.from_pos;
  // The end is kept above the start so xOf never divides by zero; from_pos 3 and to_pos 3 give to_
  // 3.000001.
  to_ = std::max(plot.to_pos, plot.from_pos + 1e-6);
  update();
}

void RehearsalPlot::showRange(double from_pos, double to_pos) {
  // A reversed or empty range is ignored, and so is NaN, since the comparison fails; the last
  // range stays shown.
  if (!(to_pos > from_pos)) return;
  // The range already shown skips the repaint.
  if (std::fabs(from_pos - from_) < 1e-9 && std::fabs(to_pos - to_) < 1e-9) return;
  from_ = from_pos;
  to_ = to_pos;
  update();
}

QRect RehearsalPlot::ensembleBox() const {
  // The height left after the margins and gap is split evenly: a height of 220 gives
  // (220-20-22-22)/2 = 78 pixels per box.
  const int half = (height() - TOP - BOTTOM - GAP) / 2;
  return QRect(LEFT, TOP, width() - LEFT - RIGHT, half);
}

QRect RehearsalPlot::tempoBox() const {
  const QRect top = ensembleBox();
  // QRect::bottom is the last row inside, so bottom()+1 is the first row below the ensemble box.
  return QRect(LEFT, top.bottom() + 1 + GAP, top.width(), top.height());
}

double RehearsalPlot::xOf(double pos) const {
  const QRect box = ensembleBox();
  // Both boxes share left and width, so this serves the tempo curves and measure lines too;
  // positions outside the range land outside the box.
  return box.left() + (pos - from_) / (to_ - from_) * box.width();
}

double RehearsalPlot::yOfMs(double ms) const {
  const QRect box = ensembleBox();
  // Offsets clamp to the limit, so an off-scale note sits on the edge, with 4 pixels kept free;
  // late (positive) goes up. In a 78-pixel box, 75 ms sits 0.5*35 = 17.5 pixels above the centre.
  return box.center().y() - std::clamp(ms, -ENSEMBLE_LIMIT_MS, ENSEMBLE_LIMIT_MS) / ENSEMBLE_LIMIT_MS *
                                (box.height() / 2.0 - 4);
}

QPointF RehearsalPlot::pointAt(int index) const {
  const ENSEMBLE_POINT& e = plot_.ensemble[index];
  return QPointF(xOf(e.pos), yOfMs(e.async_ms));
}

void RehearsalPlot::mousePressEvent(QMouseEvent* event) {
  // The nearest point within a few pixels.
  int best = -1;
  // Only points nearer than 8 pixels count; the strict comparison keeps the first of equally near
  // points.
  double best_d = 8;
  for (int i = 0; i < static_cast<int>(plot_.ensemble.size()); ++i) {
    const QPointF d = pointAt(i) - event->position();
    const double dist = std::hypot(d.x(), d.y());
    if (dist < best_d) best = i, best_d = dist;
  }
  // A point whose solo_note is negative sends no signal.
  if (best >= 0 && plot_.ensemble[best].solo_note >= 0) emit noteClicked(plot_.ensemble[best].solo_note);
}

void RehearsalPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  const QColor text = palette().text().color();
  // empty() looks only at the ensemble and solo tempo, so orchestra tempo alone still shows this
  // text.
  if (empty()) {
    p.setPen(text);
    p.drawText(rect(), Qt::AlignCenter, "For a rehearsed take, the ensemble and the tempi show here.");
    return;
  }
  const QRect top = ensembleBox(), bottom = tempoBox();

  // Measure lines and numbers along the bottom.
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  p.setFont(small);
  double last_label = -1e9;
  for (const auto& [pos, number] : plot_.measures) {
    const double x = xOf(pos);
    // Measures outside the shown span, beyond a pixel of slack, are skipped.
    if (x < top.left() - 1 || x > top.right() + 1) continue;
    p.setPen(QColor(0, 0, 0, 30));
    p.drawLine(QPointF(x, top.top()), QPointF(x, bottom.bottom()));
    // Every measure gets its line, but a number only 28 pixels or more after the last number, so
    // crowded numbers don't overlap.
    if (x - last_label < 28) continue;
    last_label = x;
    p.setPen(text);
    p.drawText(QRectF(x - 20, bottom.bottom() + 2, 40, BOTTOM - 2), Qt::AlignHCenter | Qt::AlignTop,
               QString::number(number));
  }

  // Ensemble, on a fixed scale: the 50 ms a human ensemble keeps is shaded.
  const double limit = ENSEMBLE_LIMIT_MS;
  // The band runs from +50 down to -50 ms; yOfMs(50) is the smaller y, so the height comes out
  // positive.
  p.fillRect(QRectF(top.left(), yOfMs(50), top.width(), yOfMs(-50) - yOfMs(50)), QColor(60, 170, 80, 40));
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.drawLine(QPointF(top.left(), yOfMs(0)), QPointF(top.right(), yOfMs(0)));
  p.setPen(text);
  p.drawText(QRectF(0, yOfMs(limit) - 6, LEFT - 6, 16), Qt::AlignRight | Qt::AlignTop,
             QString("+%1 ms").arg(std::lround(limit)));
  p.drawText(QRectF(0, yOfMs(0) - 8, LEFT - 6, 16), Qt::AlignRight | Qt::AlignVCenter, "0");
  p.drawText(QRectF(0, yOfMs(-limit) - 10, LEFT - 6, 16), Qt::AlignRight | Qt::AlignBottom,
             QString("-%1 ms").arg(std::lround(limit)));
  p.drawText(QRectF(LEFT, 0, top.width(), TOP), Qt::AlignLeft | Qt::AlignVCenter,
             "Orchestra minus soloist at each shared note (+ the orchestra was late)");
  p.save();
  // Clipped a little wider than the box so points and triangles on its edge stay whole.
  p.setClipRect(top.adjusted(-4, -4, 4, 4));
  for (int i = 0; i < static_cast<int>(plot_.ensemble.size()); ++i) {
    const ENSEMBLE_POINT& e = plot_.ensemble[i];
    const QPointF at = pointAt(i);
    if (at.x() < top.left() - 4 || at.x() > top.right() + 4) continue;
    // Red beyond 50 ms either way, green inside the shaded band.
    const bool wide = std::fabs(e.async_ms) > 50;
    p.setPen(Qt::NoPen);
    p.setBrush(wide ? QColor(200, 40, 40) : QColor(40, 130, 60));
    if (std::fabs(e.async_ms) > limit) {
      // Off the scale: a triangle on the edge pointing out, and its value.
      const double dir = e.async_ms > 0 ? -1 : 1;
      QPolygonF tri;
      tri << QPointF(at.x() - 5, at.y() - 3 * dir) << QPointF(at.x() + 5, at.y() - 3 * dir)
          << QPointF(at.x(), at.y() + 4 * dir);
      p.drawPolygon(tri);
      p.setPen(QColor(160, 20, 20));
      // The label gives the true, unclamped value, such as +230 ms; a negative value brings its
      // own minus sign.
      p.drawText(QRectF(at.x() + 6, at.y() - 8, 70, 16), Qt::AlignLeft | Qt::AlignVCenter,
                 QString("%1%2 ms").arg(e.async_ms > 0 ? "+" : "").arg(std::lround(e.async_ms)));
    } else {
      p.drawEllipse(at, 3.5, 3.5);
    }
  }
  p.restore();

  // Tempi, over the piece's own range of tempi.
  const double lo = plot_.tempo_lo, hi = std::max(plot_.tempo_hi, plot_.tempo_lo + 1);
  auto y_bpm = [&](double bpm) {
    // Tempi clamp into the range, so a curve stays in its box.
    return bottom.bottom() - (std::clamp(bpm, lo, hi) - lo) / (hi - lo) * bottom.height();
  };
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, 60), 1));
  p.drawRect(bottom);
  p.drawRect(top);
  p.setPen(text);
  p.drawText(QRectF(0, bottom.top() - 2, LEFT - 6, 16), Qt::AlignRight | Qt::AlignTop,
             QString("%1").arg(std::lround(hi)));
  p.drawText(QRectF(0, bottom.bottom() - 14, LEFT - 6, 16), Qt::AlignRight | Qt::AlignBottom,
             QString("%1").arg(std::lround(lo)));
  p.save();
  // Turned about a point in the left margin so the unit reads from bottom to top.
  p.translate(10, bottom.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-40, -8, 80, 16), Qt::AlignCenter, "beats/min");
  p.restore();
  auto draw_curve = [&](const std::vector<TEMPO_POINT>& curve, const QColor& colour) {
    if (curve.empty()) return;
    QPainterPath path;
    path.moveTo(xOf(curve[0].pos), y_bpm(curve[0].bpm));
    for (size_t i = 1; i < curve.size(); ++i) path.lineTo(xOf(curve[i].pos), y_bpm(curve[i].bpm));
    p.setPen(QPen(colour, 2));
    p.drawPath(path);
  };
  p.save();
  p.setClipRect(bottom);
  draw_curve(plot_.solo_tempo, SOLOIST);
  draw_curve(plot_.orchestra_tempo, ORCHESTRA);
  p.restore();
  // The tempo box's title with its legend, in the gap above it.
  const QFontMetrics fm(small);
  double x = LEFT;
  const double y = bottom.top() - GAP / 2.0;
  p.setPen(text);
  const QString title = "Tempo:";
  // y is the middle of the gap; half the ascent lowers the baseline so the text sits level with
  // the legend lines.
  p.drawText(QPointF(x, y + fm.ascent() / 2.0 - 1), title);
  x += fm.horizontalAdvance(title) + 10;
  // Each entry is a sample line in the curve's colour, then its name, with x advancing past both.
  for (const auto& [name, colour] : {std::pair{"you", SOLOIST}, std::pair{"the orchestra", ORCHESTRA}}) {
    p.setPen(QPen(colour, 2));
    p.drawLine(QPointF(x, y), QPointF(x + 18, y));
    x += 22;
    p.setPen(text);
    p.drawText(QPointF(x, y + fm.ascent() / 2.0 - 1), name);
    x += fm.horizontalAdvance(name) + 14;
  }
}
