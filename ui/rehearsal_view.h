// What the window shows while a rehearsal runs, for a player standing a
// metre or two away: where the follower is (bar and beat, large), the next
// note, the cue lamp, the input level and the notes just played.
#pragma once

#include <QWidget>

#include "app/rehearsal.h"

class RehearsalView : public QWidget {
  Q_OBJECT
 public:
  explicit RehearsalView(QWidget* parent = nullptr);
  void setDisplay(const REHEARSAL_DISPLAY& display);
  const REHEARSAL_DISPLAY& display() const { return display_; }
  // "The rehearsal begins in 3 s ..." before it runs.
  void setWaitingText(const QString& text);
  // "loop, pass 3" under the cue lamp while a looped range runs; "" for none.
  void setPassText(const QString& text);
  const QString& passText() const { return pass_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  REHEARSAL_DISPLAY display_;
  QString waiting_;
  QString pass_;
};
