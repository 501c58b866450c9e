/*
 * Builds the Live Options form and ties each control to the state it edits. The delay and the
 * take's shift go through setters that can fail and report it. "Don't follow" goes through
 * set_follow_cues_only. The practice aids write straight into the global `practice`. showEvent
 * loads every control from that state each time the form opens, so the form never keeps values of
 * its own between openings.
 */
#include "ui/dialogs/tliveoptions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/live_options.h"
#include "app/practice.h"
#include "app/settings_files.h"
#include "engine/core/settings.h"
#include "engine/takes/take_state.h"
#include "ui/messages.h"

TLiveOptions::TLiveOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("LiveOptions");
  setWindowTitle("Live Options");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  DelaySecs = new QSpinBox;
  DelaySecs->setRange(0, MAX_DELAY_SECS);
  DelaySecs->setSuffix(" s");
  DelaySecs->setToolTip("Seconds to wait after \"Begin rehearsal\" before the rehearsal starts");
  form->addRow("Delay Secs", DelaySecs);
  ShiftMillisecs = new QSpinBox;
  ShiftMillisecs->setRange(MIN_SHIFT_MS, MAX_SHIFT_MS);
  ShiftMillisecs->setSingleStep(SHIFT_STEP_MS);
  ShiftMillisecs->setSuffix(" ms");
  ShiftMillisecs->setToolTip("Moves the loaded take's accompaniment times later (or earlier) by this much");
  form->addRow("Shift Millisecs", ShiftMillisecs);
  layout->addLayout(form);
  ShiftNote = new QLabel;
  ShiftNote->setWordWrap(true);
  layout->addWidget(ShiftNote);
  DontFollow = new QCheckBox("Don't follow soloist");
  DontFollow->setToolTip("Only your cues reach the orchestra; between cues it keeps its own course");
  layout->addWidget(DontFollow);

  auto* aids = new QFormLayout;
  CountIn = new QCheckBox("Count-in");
  CountIn->setToolTip("Clicks of a bar before your entry (the first beat higher); none when the orchestra "
                      "plays first");
  aids->addRow(CountIn);
  CountInBpm = new QSpinBox;
  // The range starts one below MIN_COUNT_IN_BPM, so the lowest value is free for the special text
  // "the piece's tempo". The lambda below turns that value into 0.
  CountInBpm->setRange(MIN_COUNT_IN_BPM - 1, MAX_COUNT_IN_BPM);
  CountInBpm->setSpecialValueText("the piece's tempo");
  CountInBpm->setSuffix(" a minute");
  CountInBpm->setToolTip("The count-in's beats a minute; lowest: the piece's tempo at your entry, at the "
                         "practice tempo");
  aids->addRow("Count-in tempo", CountInBpm);
  PracticeTempo = new QSpinBox;
  PracticeTempo->setRange(MIN_PRACTICE_PERCENT, 100);
  PracticeTempo->setSuffix(" %");
  PracticeTempo->setToolTip("Of the written tempo: the count-in's tempo, and the orchestra's when it plays "
                            "first; it follows you from there");
  aids->addRow("Practice tempo", PracticeTempo);
  Loop = new QCheckBox("Loop the range");
  Loop->setToolTip("Rehearse the range again and again, each pass its own take, until you stop it");
  aids->addRow(Loop);
  layout->addLayout(aids);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(340);

  connect(DelaySecs, &QSpinBox::valueChanged, this, &TLiveOptions::DelayChange);
  connect(ShiftMillisecs, &QSpinBox::valueChanged, this, &TLiveOptions::ShiftChange);
  connect(DontFollow, &QCheckBox::toggled, this, &TLiveOptions::DontFollowClick);
  connect(CountIn, &QCheckBox::toggled, this, [](bool on) { practice.count_in = on; });
  // Any value under MIN_COUNT_IN_BPM, which here is only the special lowest one, is stored as 0,
  // the "use the piece's tempo" setting that showEvent maps back to the minimum.
  connect(CountInBpm, &QSpinBox::valueChanged, this,
          [](int bpm) { practice.count_in_bpm = bpm < MIN_COUNT_IN_BPM ? 0 : bpm; });
  connect(PracticeTempo, &QSpinBox::valueChanged, this, [](int percent) { practice.tempo_percent = percent; });
  connect(Loop, &QCheckBox::toggled, this, [](bool on) { practice.loop = on; });
}

void TLiveOptions::showEvent(QShowEvent* event) {
  // Without these blockers, loading the values would call DelayChange, ShiftChange and
  // DontFollowClick and write back what was just read. The practice controls are not blocked:
  // their lambdas only store the same values again.
  const QSignalBlocker a(DelaySecs), b(ShiftMillisecs), c(DontFollow);
  DelaySecs->setValue(settings.delay_secs);
  // A take counts as loaded when its name's first character isn't zero. Without one the shift box
  // is disabled but still shows take_shift_ms().
  const bool with_take = take.name[0] != '\0';
  ShiftMillisecs->setEnabled(with_take);
  ShiftMillisecs->setValue(take_shift_ms());
  ShiftNote->setText(with_take ? QString("The shift applies to take %1.").arg(take.name)
                               : QString("Load a take to shift its accompaniment times."));
  DontFollow->setChecked(follow_cues_only());
  CountIn->setChecked(practice.count_in);
  // A stored count_in_bpm of 0 puts the box at its minimum, which displays as "the piece's tempo".
  CountInBpm->setValue(practice.count_in_bpm > 0 ? practice.count_in_bpm : CountInBpm->minimum());
  PracticeTempo->setValue(practice.tempo_percent);
  Loop->setChecked(practice.loop);
  QDialog::showEvent(event);
}

void TLiveOptions::DelayChange(int secs) {
  // Only the failure is reported, naming the settings file. The spin box keeps the value chosen
  // either way.
  if (!set_start_delay(secs))
    show_message(QString("Couldn't write %1").arg(QString::fromStdString(settings_path("parms.mix"))));
}

void TLiveOptions::ShiftChange(int ms) {
  // A refused shift shows why and puts the box back on the take's current shift.
  if (set_take_shift(ms)) return;
  show_message(QString("Take %1 has no accompaniment times to shift.").arg(take.name));
  // Blocked so that resetting the value doesn't call ShiftChange again and show the message twice.
  const QSignalBlocker block(ShiftMillisecs);
  ShiftMillisecs->setValue(take_shift_ms());
}

void TLiveOptions::DontFollowClick(bool checked) { set_follow_cues_only(checked); }
