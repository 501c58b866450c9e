/*
 * Paints the rehearsal panel from one REHEARSAL_DISPLAY snapshot plus two texts. A level bar sits
 * at the right edge and the cue lamp to its left, with the pass text under the lamp. The rest
 * shows either a waiting message or the bar, beat, next note and played notes. All sizes come from
 * the widget's width and height, so the text grows with the window. setDisplay clears the waiting
 * text, so the first snapshot replaces a countdown.
 */
#include "ui/rehearsal_view.h"

#include <QPainter>
#include <algorithm>

namespace {

const QColor BACKGROUND(16, 16, 22), TEXT(245, 240, 225), DIM(150, 150, 160);
const QColor CUE_ON(255, 196, 0), CUE_OFF(60, 60, 66);

// A font whose capitals are `pixels` tall, so that sizes follow the
// widget, not the screen's density.
QFont sized(const QFont& base, double pixels, bool bold = false) {
  QFont f = base;
  // Sizes under 8 pixels are raised to 8 so a small widget keeps legible text.
  f.setPixelSize(std::max(8, static_cast<int>(pixels)));
  f.setBold(bold);
  return f;
}

}  // namespace

RehearsalView::RehearsalView(QWidget* parent) : QWidget(parent) {
  setObjectName("RehearsalView");
  setMinimumHeight(200);
  setFocusPolicy(Qt::NoFocus);
  setToolTip("The rehearsal: where Tembrook hears you, the next note, the cue lamp and your level");
}

void RehearsalView::setDisplay(const REHEARSAL_DISPLAY& display) {
  display_ = display;
  waiting_.clear();
  update();
}

void RehearsalView::setWaitingText(const QString& text) {
  waiting_ = text;
  update();
}

void RehearsalView::setPassText(const QString& text) {
  pass_ = text;
  update();
}

void RehearsalView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), BACKGROUND);
  const int w = width(), h = height();
  // The level bar on the right, the cue lamp beside it, the position over
  // the rest.
  const int bar_w = std::max(18, w / 28);
  // The bar is a 28th of the width but at least 18 pixels, inset 12 pixels from the right, top and
  // bottom.
  const QRect level(w - bar_w - 12, 12, bar_w, h - 24);
  // A 840 by 300 widget gives min(100, 140) = 100 for the lamp's diameter.
  const int lamp = std::min(h / 3, w / 6);
  const QRect lamp_box(level.left() - lamp - 24, 16, lamp, lamp);
  // Continuing that example, the bar is 30 wide at x 798, the lamp starts at 674 and the text area
  // is 642 wide.
  const QRect text_area(16, 8, lamp_box.left() - 32, h - 16);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 48));
  p.drawRoundedRect(level, 4, 4);
  const float fill = std::clamp(display_.level, 0.0f, 1.0f);
  // The fill rises from the bar's bottom in proportion to the clamped level.
  const int filled = static_cast<int>(fill * level.height());
  // Above 0.9 the fill turns red.
  p.setBrush(fill > 0.9f ? QColor(230, 60, 50) : QColor(70, 200, 90));
  p.drawRoundedRect(QRect(level.left(), level.bottom() - filled, level.width(), filled), 4, 4);

  p.setBrush(display_.cue ? CUE_ON : CUE_OFF);
  p.setPen(QPen(display_.cue ? QColor(255, 240, 180) : QColor(90, 90, 96), 3));
  p.drawEllipse(lamp_box);
  p.setFont(sized(font(), lamp / 6.0, true));
  p.setPen(display_.cue ? CUE_ON : DIM);
  p.drawText(QRect(lamp_box.left() - 40, lamp_box.bottom() + 6, lamp + 80, lamp / 3), Qt::AlignHCenter | Qt::AlignTop,
             display_.cue ? "your cue" : "cue");
  if (!pass_.isEmpty()) {
    p.setPen(DIM);
    p.drawText(QRect(lamp_box.left() - 40, lamp_box.bottom() + 6 + lamp / 3, lamp + 80, lamp / 3),
               Qt::AlignHCenter | Qt::AlignTop, pass_);
  }

  // A waiting text wins; without one, a display that is not running shows Listening. Either way,
  // no position is drawn.
  if (!waiting_.isEmpty() || !display_.running) {
    p.setFont(sized(font(), h / 10.0, true));
    p.setPen(TEXT);
    p.drawText(text_area, Qt::AlignCenter | Qt::TextWordWrap, waiting_.isEmpty() ? "Listening ..." : waiting_);
    return;
  }
  // Bar and beat, the largest; the next note under them; the notes played
  // along the bottom.
  const QString bar = display_.bar == 0 ? QString("Pickup")
                                        : QString("Bar %1%2").arg(display_.bar).arg(display_.pass > 1 ? "'" : "");
  // Bar 0 reads Pickup and a later pass adds a prime. The size is at most 26% of the height,
  // smaller if the characters, reckoned at 0.62 of the size each, would overflow: Bar 12 in 642
  // pixels allows 642/4.72 = 136, but a height of 300 caps it at 78.
  const double big = std::min(h * 0.26, text_area.width() / (bar.size() * 0.62 + 1));
  p.setPen(TEXT);
  p.setFont(sized(font(), big, true));
  // The lines stack down from big: bar 1.25 times, beat 0.75, next note 0.6.
  const QRect bar_rect(text_area.left(), text_area.top(), text_area.width(), static_cast<int>(big * 1.25));
  p.drawText(bar_rect, Qt::AlignLeft | Qt::AlignVCenter, bar);
  p.setFont(sized(font(), big * 0.55, true));
  const QRect beat_rect(text_area.left(), bar_rect.bottom(), text_area.width(), static_cast<int>(big * 0.75));
  p.drawText(beat_rect, Qt::AlignLeft | Qt::AlignVCenter, QString("beat %1").arg(display_.beat));
  p.setFont(sized(font(), big * 0.42));
  p.setPen(DIM);
  const QRect next_rect(text_area.left(), beat_rect.bottom() + 4, text_area.width(), static_cast<int>(big * 0.6));
  p.drawText(next_rect, Qt::AlignLeft | Qt::AlignVCenter, "next: ");
  // The label's width is measured in its own font, since the note's name is drawn right after it,
  // bold and in another colour.
  const int label_w = QFontMetrics(p.font()).horizontalAdvance("next: ");
  p.setPen(display_.cue ? CUE_ON : TEXT);
  p.setFont(sized(font(), big * 0.42, true));
  p.drawText(next_rect.adjusted(label_w, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(display_.next_note));
  if (!display_.played.empty()) {
    // The played notes sit on the bottom of the text area, at least 14 pixels high.
    p.setFont(sized(font(), std::max(14.0, big * 0.22)));
    p.setPen(DIM);
    p.drawText(QRect(text_area.left(), text_area.bottom() - static_cast<int>(big * 0.4), text_area.width(),
                     static_cast<int>(big * 0.4)),
               Qt::AlignLeft | Qt::AlignVCenter, "played: " + QString::fromStdString(display_.played));
  }
}
