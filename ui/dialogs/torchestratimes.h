// "Orchestra Note Times": the loaded piece's orchestra recording with a
// line at every accompaniment onset, corrected with the keys and buttons a
// take's solo notes are corrected with; Save writes the orchestra's parse
// and the accompaniment-only model learns from it again.
#pragma once

#include <QDialog>

#include "app/orchestra_times.h"
#include "app/window_rules.h"

class PianoStrip;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class SpectrogramView;

class TOrchestraTimes : public QDialog {
  Q_OBJECT
 public:
  explicit TOrchestraTimes(QWidget* parent = nullptr);
  // The loaded piece's onsets and recording; false, with a message, when
  // it has none.
  bool Open();
  // The keyboard table of the take's view; true when the key was used.
  bool HandleKey(int key, bool ctrl);
  void PlayClick();
  void StopPlayClick();
  void PauseClick();
  void SaveClick();
  // Onsets moved or flagged since opening or the last save.
  bool unsaved() const;

  TAKE_VIEW view;
  ORCHESTRA_TIMES times;
  SpectrogramView* SpectBox;
  PianoStrip* Piano;
  QToolButton *ToolPlay, *StopButton, *PauseButton, *PreviousNoteButton, *NextNoteButton, *MarkEarlierButton,
      *MarkLaterButton, *UndoMarkButton;
  QLineEdit* EditMeasJump;  // digits, then Return: the first onset of that measure
  QPushButton *SaveButton, *CloseButton;
  QLabel* StatusLine;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void showCurrentNote();
  void playTick();
  std::vector<int32_t> saved_fixed_;
  QTimer* play_timer_;
  int stopped_frame_ = 0;
};
