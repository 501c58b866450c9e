// "Microphone and Speaker Setup": step 1 records the soloist as loudly as
// they will play (up to 60 s) and keeps the level; step 2 plays a few
// seconds of orchestra through the speakers and scores how much of it
// leaks into the microphone, from "Bad" to "Good". From here too: the sound
// check that picks the microphone's volume, and the room's noise.
//
// The tests run on the window's sound card; their recordings stay in
// memory. SetupRunner polls the one running for the three set-up forms.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

#include "app/sound_setup.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

// The window's sound card for a set-up test; false, with the message
// shown, when the window has none.
bool setup_sound_card(std::string* device);

// A bar from red (left) to green (right) in thirds, marked at the score.
class ResultBar : public QWidget {
 public:
  explicit ResultBar(QWidget* parent = nullptr);
  void setScore(float score);  // 0 ... 1; negative: no mark
  float score() const { return score_; }
  QSize sizeHint() const override { return {260, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float score_ = -1;
};

// Runs one set-up test: polls it every 50 ms, shows its level on `meter`
// (full scale at the top of the range), and calls `ended` with the result
// once it ends by itself or stop() is called.
class SetupRunner : public QObject {
 public:
  SetupRunner(QObject* parent, QProgressBar* meter, std::function<void(const SETUP_RESULT&)> ended);
  bool start(SETUP_TEST test);
  void stop();
  bool running() const;
  // The share of the test done, 0 ... 1.
  float done() const { return done_; }

 private:
  void tick();
  QTimer* timer_;
  QProgressBar* meter_;
  std::function<void(const SETUP_RESULT&)> ended_;
  float done_ = 0;
};

// The meter's value for a level (decades below full scale): 100 at full
// scale, 25 a decade, 0 at 80 dB below or silence.
int meter_value(float level);

class TMicControls : public QDialog {
  Q_OBJECT
 public:
  explicit TMicControls(QWidget* parent = nullptr);
  QPushButton *RecordButton = nullptr, *StopButton = nullptr, *OrchButton = nullptr;
  QPushButton *SoundCheckButton = nullptr, *RoomButton = nullptr;
  QProgressBar* MicLevel = nullptr;  // "Microphone Level"
  QSlider* Feedback = nullptr;       // the feedback score, 0 ... 100
  ResultBar* Result = nullptr;
  QLabel* Status = nullptr;

  void RecordClick();
  void StopClick();
  void OrchClick();

 protected:
  void reject() override;

 private:
  void ended(const SETUP_RESULT& result);
  void enable(bool idle);
  SetupRunner* runner_;
};
