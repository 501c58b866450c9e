/*
 * A framed panel with a bold caption above a body widget that callers fill. setActive enables or
 * disables the body and tints the caption with the palette's highlight colour.
 */
#include "ui/mode_panel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

ModePanel::ModePanel(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(4);
  label_ = new QLabel(caption);
  QFont bold = label_->font();
  bold.setBold(true);
  label_->setFont(bold);
  layout->addWidget(label_);
  body_ = new QWidget;
  layout->addWidget(body_, 1);
}

void ModePanel::setActive(bool on) {
  active_ = on;
  body_->setEnabled(on);
  // The active mode's caption stands out; a disabled body greys itself.
  label_->setStyleSheet(on ? "color: palette(highlight);" : "");
}

void ModePanel::mousePressEvent(QMouseEvent* event) {
  // Emitted before the base handler, for every press that reaches the frame itself.
  emit clicked();
  QFrame::mousePressEvent(event);
}
