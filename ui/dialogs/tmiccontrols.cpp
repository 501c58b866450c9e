/*
 * Runs the two set-up tests of the microphone form through SetupRunner. start() checks the sound
 * card and starts a test, then a 50 ms timer polls it and moves the meter. stop() is reached when
 * the poll sees the test end, on Stop, or on closing the form. It fetches the result and passes it
 * to the `ended` callback. For TMicControls that is ended(), which re-enables the buttons and
 * reports the level or the feedback score. ResultBar draws the score.
 */
#include "ui/dialogs/tmiccontrols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/audio_devices.h"
#include "app/players.h"
#include "platform/audio/device_choice.h"
#include "ui/dialogs/tinitsound.h"
#include "ui/dialogs/tsoundcheck.h"
#include "ui/forms.h"
#include "ui/messages.h"
#include "ui/tspect.h"

bool setup_sound_card(std::string* device) {
  // Checked in order: no sound card offered at all, then a window device that isn't a sound card.
  // `device` is written only on success.
  if (!sound_cards_offered()) {
    show_message(NO_DEVICE_MESSAGE);
    return false;
  }
  if (!window_device_is_sound_card()) {
    show_message("The file device has no microphone: choose a sound card (Options > Set Audio Device).");
    return false;
  }
  *device = window_device();
  return true;
}

// Turns meter_position's result around within 0..100, so the meter fills from the other end.
int meter_value(float level) { return 100 - meter_position(level); }

ResultBar::ResultBar(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 22);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ResultBar::setScore(float score) {
  score_ = score;
  update();
}

void ResultBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The bar is inset 4 px at the top and 5 at the bottom to leave room for the notches. One pixel
  // comes off the right so drawRect's outline stays inside.
  const QRect bar = rect().adjusted(0, 4, -1, -5);
  QLinearGradient shade(bar.topLeft(), bar.topRight());
  shade.setColorAt(0, QColor(200, 40, 30));
  shade.setColorAt(0.5, QColor(230, 200, 40));
  shade.setColorAt(1, QColor(40, 170, 60));
  p.fillRect(bar, shade);
  p.setPen(QPen(palette().color(QPalette::Window), 2));
  // Two separators in the window colour cut the bar into thirds. With a 300 px bar they fall at
  // 100 and 200 px from its left.
  for (int third = 1; third < 3; ++third) {
    const int x = bar.left() + bar.width() * third / 3;
    p.drawLine(x, bar.top(), x, bar.bottom());
  }
  p.setPen(palette().color(QPalette::WindowText));
  p.drawRect(bar);
  // A negative score draws the bar alone, with no mark.
  if (score_ < 0) return;
  // A notch above and below the bar at the score.
  const int x = bar.left() + static_cast<int>(std::lround(score_ * bar.width()));
  p.setBrush(palette().color(QPalette::WindowText));
  p.drawPolygon(QPolygon({{x - 5, 0}, {x + 5, 0}, {x, 6}}));
  p.drawPolygon(QPolygon({{x - 5, height() - 1}, {x + 5, height() - 1}, {x, height() - 7}}));
}

SetupRunner::SetupRunner(QObject* parent, QProgressBar* meter, std::function<void(const SETUP_RESULT&)> ended)
    : QObject(parent), timer_(new QTimer(this)), meter_(meter), ended_(std::move(ended)) {
  timer_->setInterval(50);
  connect(timer_, &QTimer::timeout, this, &SetupRunner::tick);
}

bool SetupRunner::start(SETUP_TEST test) {
  std::string device, why;
  // A take playing or a rehearsal holds the sound card.
  if (running() || forms.Spect->busy || !setup_sound_card(&device)) return false;
  if (!setup_test_start(test, device, &why)) {
    show_message(QString::fromStdString(why));
    return false;
  }
  // done_ and the meter are reset only after the test has actually started.
  done_ = 0;
  if (meter_) meter_->setValue(0);
  timer_->start();
  return true;
}

bool SetupRunner::running() const { return timer_->isActive(); }

void SetupRunner::tick() {
  const SETUP_PROGRESS p = setup_test_poll();
  done_ = p.done;
  if (meter_) meter_->setValue(meter_value(p.level));
  // When the test reports that it has finished, stop() collects the result and calls `ended`.
  if (!p.running) stop();
}

void SetupRunner::stop() {
  // Stopping while idle does nothing, so StopClick and reject are harmless then, and `ended` runs
  // once per test.
  if (!running()) return;
  // The timer stops first: tick() can't poll again, and running() is already false when `ended`
  // runs, so the callback may start another test.
  timer_->stop();
  const SETUP_RESULT result = setup_test_stop(selection().player);
  // The meter is zeroed before `ended` runs.
  if (meter_) meter_->setValue(0);
  ended_(result);
}

TMicControls::TMicControls(QWidget* parent) : QDialog(parent) {
  setObjectName("MicControls");
  setWindowTitle("Microphone and Speaker Setup");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Step 1. Test Mic Level:"), 0, 0);
  RecordButton = new QPushButton("Record");
  RecordButton->setToolTip("Play as loudly as you will play in the piece; Stop when done (60 s at most)");
  StopButton = new QPushButton("Stop");
  grid->addWidget(RecordButton, 0, 1);
  grid->addWidget(StopButton, 0, 2);
  grid->addWidget(new QLabel("Step 2. Test Feedback Level:"), 1, 0);
  OrchButton = new QPushButton("Orch");
  OrchButton->setToolTip("Keep silent: the orchestra plays a few seconds through the speakers");
  grid->addWidget(OrchButton, 1, 1);
  layout->addLayout(grid);

  layout->addWidget(new QLabel("Microphone Level"));
  MicLevel = new QProgressBar;
  MicLevel->setRange(0, 100);
  MicLevel->setTextVisible(false);
  MicLevel->setToolTip("The microphone's level: full scale at the right, each quarter 20 dB");
  layout->addWidget(MicLevel);

  Feedback = new QSlider(Qt::Horizontal);
  Feedback->setRange(0, 100);
  Feedback->setAttribute(Qt::WA_TransparentForMouseEvents);
  Feedback->setFocusPolicy(Qt::NoFocus);
  Feedback->setToolTip("How much louder you are than the orchestra leaking into the microphone");
  // The slider's handle stands over the bar's mark: one column for both.
  auto* result_grid = new QGridLayout;
  result_grid->addWidget(Feedback, 0, 1);
  result_grid->addWidget(new QLabel("Bad"), 1, 0);
  Result = new ResultBar;
  result_grid->addWidget(Result, 1, 1);
  result_grid->addWidget(new QLabel("Good"), 1, 2);
  result_grid->setColumnStretch(1, 1);
  layout->addLayout(result_grid);
  Status = new QLabel;
  Status->setWordWrap(true);
  Status->setMinimumHeight(36);
  layout->addWidget(Status);

  auto* more = new QHBoxLayout;
  SoundCheckButton = new QPushButton("Sound Check...");
  SoundCheckButton->setToolTip("Let Tembrook choose the microphone's volume for you");
  RoomButton = new QPushButton("Room Noise...");
  RoomButton->setToolTip("Measure the room's own noise, which the listening allows for");
  more->addWidget(SoundCheckButton);
  more->addWidget(RoomButton);
  more->addStretch(1);
  layout->addLayout(more);
  setMinimumWidth(420);

  // The runner drives MicLevel, and every test's result comes back through ended().
  runner_ = new SetupRunner(this, MicLevel, [this](const SETUP_RESULT& r) { ended(r); });
  connect(RecordButton, &QPushButton::clicked, this, &TMicControls::RecordClick);
  connect(StopButton, &QPushButton::clicked, this, &TMicControls::StopClick);
  connect(OrchButton, &QPushButton::clicked, this, &TMicControls::OrchClick);
  // Both forms run modal on top of this one.
  connect(SoundCheckButton, &QPushButton::clicked, [] { forms.SoundCheck->exec(); });
  connect(RoomButton, &QPushButton::clicked, [] { forms.InitSound->exec(); });
  // No mark until a feedback test has scored.
  Result->setScore(-1);
  enable(true);
}

void TMicControls::enable(bool idle) {
  RecordButton->setEnabled(idle);
  StopButton->setEnabled(!idle);
  // The feedback is measured against the loudness just found.
  OrchButton->setEnabled(idle && loudness_quantile() > 0);
  SoundCheckButton->setEnabled(idle);
  RoomButton->setEnabled(idle);
}

void TMicControls::RecordClick() {
  if (!runner_->start(SETUP_TEST::LOUDNESS)) return;
  Status->setText("Play as loudly as you will play in the piece, then press Stop.");
  enable(false);
}

void TMicControls::StopClick() { runner_->stop(); }

void TMicControls::OrchClick() {
  if (!runner_->start(SETUP_TEST::FEEDBACK)) return;
  Status->setText("Keep silent while the orchestra plays ...");
  enable(false);
  // enable(false) had just enabled Stop, so it is disabled again here.
  StopButton->setEnabled(false);  // it ends by itself in a few seconds
}

void TMicControls::ended(const SETUP_RESULT& r) {
  enable(true);
  if (!r.ok) {
    Status->clear();
    show_message(QString::fromStdString(r.message));
    return;
  }
  if (r.test == SETUP_TEST::LOUDNESS) {
    Status->setText(QString("Your playing peaks %1 dB below full scale. Now step 2.")
                        .arg(20 * std::log10(0.5 / r.quantile), 0, 'f', 0));
  } else {
    // A score of 0.75 puts the slider's handle at 75, over the same spot as the bar's notch.
    Feedback->setValue(static_cast<int>(std::lround(100 * r.score)));
    Result->setScore(r.score);
    // The natural log of the ratio of the loudness to the leak is in nepers, and 8.686 (20 / ln
    // 10) converts it to dB. For example, 0.1 against 0.01 gives ln 10 ≈ 2.303, about 20 dB. A
    // leak of 0 gives an infinite value.
    const double nepers = r.quantile > 0 ? std::log(loudness_quantile() / r.quantile) : INFINITY;
    // Two thirds is where ResultBar's green third begins.
    Status->setText(r.score >= 2.0f / 3 ? QString("Good: you are %1 dB louder than the orchestra in the microphone.")
                                              .arg(8.686 * nepers, 0, 'f', 0)
                                        : QString("The microphone hears the orchestra too well (you are %1 dB "
                                                  "louder): turn the speakers down or away, or use headphones.")
                                              .arg(8.686 * nepers, 0, 'f', 0));
  }
}

void TMicControls::reject() {
  // A running test is stopped first, so ended() runs and its result is reported before the form
  // closes.
  runner_->stop();
  QDialog::reject();
}
