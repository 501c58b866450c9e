#include "ui/rehearsal_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr int LEFT = 64, RIGHT = 16, GAP = 22, TOP = 20, BOTTOM = 22;
const QColor SOLOIST(40, 110, 220), ORCHESTRA(230, 110, 20);

}  // namespace

RehearsalPlot::RehearsalPlot(QWidget* parent) : QWidget(parent) {
  setObjectName("RehearsalPlot");
  setMinimumHeight(180);
  setToolTip("After a rehearsal: above, how late (+) or early (-) the orchestra was at each note "
             "it shares with you; below, your tempo and the orchestra's.");
}

void RehearsalPlot::setPlot(const REHEARSAL_PLOT& plot) {
  plot_ = plot;
  update();
}

void RehearsalPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  const QColor text = palette().text().color();
  if (empty()) {
    p.setPen(text);
    p.drawText(rect(), Qt::AlignCenter, "After a rehearsal, the ensemble and the tempi show here.");
    return;
  }
  const double span = std::max(1e-6, plot_.to_pos - plot_.from_pos);
  const int plot_w = width() - LEFT - RIGHT;
  const int half = (height() - TOP - BOTTOM - GAP) / 2;
  const QRect top(LEFT, TOP, plot_w, half), bottom(LEFT, TOP + half + GAP, plot_w, half);
  auto x_of = [&](double pos) { return LEFT + (pos - plot_.from_pos) / span * plot_w; };

  // Measure lines and numbers along the bottom.
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  p.setFont(small);
  double last_label = -1e9;
  for (const auto& [pos, number] : plot_.measures) {
    const double x = x_of(pos);
    p.setPen(QColor(0, 0, 0, 30));
    p.drawLine(QPointF(x, top.top()), QPointF(x, bottom.bottom()));
    if (x - last_label < 28) continue;
    last_label = x;
    p.setPen(text);
    p.drawText(QRectF(x - 20, bottom.bottom() + 2, 40, BOTTOM - 2), Qt::AlignHCenter | Qt::AlignTop,
               QString::number(number));
  }

  // Ensemble: the 50 ms a human ensemble keeps is shaded.
  double largest = 0;
  for (const ENSEMBLE_POINT& e : plot_.ensemble) largest = std::max(largest, std::fabs(e.async_ms));
  double limit = 400;
  for (double nice : {100.0, 150.0, 200.0, 300.0})
    if (largest <= nice) {
      limit = nice;
      break;
    }
  auto y_ms = [&](double ms) {
    return top.center().y() - std::clamp(ms, -limit, limit) / limit * (top.height() / 2.0);
  };
  p.fillRect(QRectF(top.left(), y_ms(50), top.width(), y_ms(-50) - y_ms(50)), QColor(60, 170, 80, 40));
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.drawLine(QPointF(top.left(), y_ms(0)), QPointF(top.right(), y_ms(0)));
  p.setPen(text);
  p.drawText(QRectF(0, y_ms(limit) - 2, LEFT - 6, 16), Qt::AlignRight | Qt::AlignTop,
             QString("+%1 ms").arg(std::lround(limit)));
  p.drawText(QRectF(0, y_ms(0) - 8, LEFT - 6, 16), Qt::AlignRight | Qt::AlignVCenter, "0");
  p.drawText(QRectF(0, y_ms(-limit) - 14, LEFT - 6, 16), Qt::AlignRight | Qt::AlignBottom,
             QString("-%1 ms").arg(std::lround(limit)));
  p.drawText(QRectF(LEFT, 0, plot_w, TOP), Qt::AlignLeft | Qt::AlignVCenter,
             "Orchestra minus soloist at each shared note (+ the orchestra was late)");
  p.save();
  p.setClipRect(top.adjusted(-4, -4, 4, 4));
  for (const ENSEMBLE_POINT& e : plot_.ensemble) {
    const bool wide = std::fabs(e.async_ms) > 50;
    p.setPen(Qt::NoPen);
    p.setBrush(wide ? QColor(200, 40, 40) : QColor(40, 130, 60));
    p.drawEllipse(QPointF(x_of(e.pos), y_ms(e.async_ms)), 3, 3);
  }
  p.restore();

  // Tempi.
  double lo = 1e9, hi = -1e9;
  for (const auto* c : {&plot_.solo_tempo, &plot_.orchestra_tempo})
    for (const TEMPO_POINT& t : *c) lo = std::min(lo, t.bpm), hi = std::max(hi, t.bpm);
  if (lo > hi) lo = 60, hi = 120;
  const double pad = std::max(5.0, (hi - lo) * 0.1);
  lo = std::max(0.0, lo - pad);
  hi += pad;
  auto y_bpm = [&](double bpm) { return bottom.bottom() - (bpm - lo) / (hi - lo) * bottom.height(); };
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
  p.translate(10, bottom.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-40, -8, 80, 16), Qt::AlignCenter, "beats/min");
  p.restore();
  auto draw_curve = [&](const std::vector<TEMPO_POINT>& curve, const QColor& colour) {
    if (curve.empty()) return;
    QPainterPath path;
    path.moveTo(x_of(curve[0].pos), y_bpm(curve[0].bpm));
    for (size_t i = 1; i < curve.size(); ++i) path.lineTo(x_of(curve[i].pos), y_bpm(curve[i].bpm));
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
  p.drawText(QPointF(x, y + fm.ascent() / 2.0 - 1), title);
  x += fm.horizontalAdvance(title) + 10;
  for (const auto& [name, colour] : {std::pair{"you", SOLOIST}, std::pair{"the orchestra", ORCHESTRA}}) {
    p.setPen(QPen(colour, 2));
    p.drawLine(QPointF(x, y), QPointF(x + 18, y));
    x += 22;
    p.setPen(text);
    p.drawText(QPointF(x, y + fm.ascent() / 2.0 - 1), name);
    x += fm.horizontalAdvance(name) + 14;
  }
}
