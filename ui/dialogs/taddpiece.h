// "Add Piece": a score file (MIDI or MusicXML), its solo and accompaniment
// parts, the orchestra recording, the title and the tag. The dialog only
// gathers the request; the main window runs the import in the background.
#pragma once

#include <QDialog>

#include "app/add_piece.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TAddPiece : public QDialog {
  Q_OBJECT
 public:
  explicit TAddPiece(QWidget* parent = nullptr);

  // The request the dialog was accepted with.
  const MIDI_IMPORT& request() const { return request_; }

  // Reads the score's parts into the lists; false (with a message) when the
  // file cannot be read.
  bool ChooseScore(const QString& path);
  void ChooseOrchestra(const QString& path);
  void ChooseTimes(const QString& path);

  QLineEdit* ScoreEdit = nullptr;
  QPushButton* ScoreButton = nullptr;
  QComboBox* SoloList = nullptr;
  QListWidget* AccompList = nullptr;
  QLineEdit* OrchestraEdit = nullptr;
  QPushButton* OrchestraButton = nullptr;
  QLineEdit* TimesEdit = nullptr;  // optional: a table of the orchestra's note times
  QPushButton* TimesButton = nullptr;
  QLineEdit* TitleEdit = nullptr;
  QLineEdit* TagEdit = nullptr;
  QPushButton* AddButton = nullptr;

  void ScoreButtonClick();
  void OrchestraButtonClick();
  void TimesButtonClick();
  void SoloListChange();
  void AddClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SCORE_CHOICE choice_;
  MIDI_IMPORT request_;
};
