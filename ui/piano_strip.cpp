/*
 * Draws a piano keyboard from pitch 36 to 108 and colours the keys of the pitches in the SOUNDING
 * last given: attacked ones bright orange, held ones pale. setSounding copies the value, or
 * empties it on null, and then repaints.
 */
#include "ui/piano_strip.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int LOWEST = 36;   // C2: the cello's and the bassoon's low notes
constexpr int HIGHEST = 108; // C8: the piccolo's and the violin's harmonics

bool is_black(int pitch) {
  // Taking C as 0, pitch classes 1, 3, 6, 8 and 10 are the black keys. This holds for non-negative
  // pitches.
  const int pc = pitch % 12;
  return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

}  // namespace

PianoStrip::PianoStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("Piano");
  setMinimumHeight(36);
  setMaximumHeight(56);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip("The pitches of the current note");
}

void PianoStrip::setSounding(const SOUNDING* sounding) {
  lit_ = sounding ? *sounding : SOUNDING{};
  update();
}

void PianoStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  int whites = 0;
  // Only white keys share the width. There are 43 from 36 to 108, so at 860 pixels each is 20
  // wide.
  for (int k = LOWEST; k <= HIGHEST; ++k) whites += !is_black(k);
  const double w = width() / double(whites);
  const double h = height() - 1;
  // Returns 2 for an attacked pitch, 1 for a held one and 0 otherwise. Only the first lit_.num
  // entries count, and the first match wins.
  auto state = [&](int pitch) {
    for (int i = 0; i < lit_.num; ++i)
      if (lit_.pitch[i] == pitch) return lit_.attacked[i] ? 2 : 1;
    return 0;
  };
  const QColor attacked(255, 140, 0), held(255, 205, 140);
  // White keys first, then the black ones over them.
  int white = 0;
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.7));
  p.setFont(small);
  for (int k = LOWEST; k <= HIGHEST; ++k) {
    if (is_black(k)) continue;
    const QRectF key(white * w, 0, w, h);
    const int s = state(k);
    p.fillRect(key, s == 2 ? attacked : s == 1 ? held : QColor(250, 250, 250));
    p.setPen(QColor(90, 90, 90));
    p.drawRect(key);
    // C keys get an octave label: pitch 60 gives 60/12 - 1, so "C4".
    if (k % 12 == 0) {
      p.setPen(QColor(60, 60, 60));
      p.drawText(key.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom,
                 QString("C%1").arg(k / 12 - 1));
    }
    ++white;
  }
  white = 0;
  for (int k = LOWEST; k <= HIGHEST; ++k) {
    if (!is_black(k)) {
      ++white;
      continue;
    }
    // A black key straddles the edge after the preceding white key, centred on white*w, 0.6 of a
    // white key wide and 0.6 high. With w = 20, pitch 37 follows one white key, so white = 1 and
    // it spans x 14 to 26.
    const QRectF key(white * w - w * 0.3, 0, w * 0.6, h * 0.6);
    const int s = state(k);
    // Held black keys use the held colour darkened, so they stay apart from held white keys.
    p.fillRect(key, s == 2 ? attacked : s == 1 ? held.darker(130) : QColor(30, 30, 30));
    p.setPen(QColor(0, 0, 0));
    p.drawRect(key);
  }
}
