// "Set Tempo", the markup editor: the player's cues, exchanges, gates,
// rests and tempo settings of the loaded piece. Changes collect in the
// dialog; "Save" writes them as the player's marks, loads the piece again
// with them and retrains the timing model; "Revert" goes back to the
// piece's own marks.
#pragma once

#include <QDialog>
#include <vector>

#include "app/markup_editor.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TTempo : public QDialog {
  Q_OBJECT
 public:
  explicit TTempo(QWidget* parent = nullptr);

  QSpinBox *Meas = nullptr, *Repeat = nullptr;
  QListWidget* FullMeasPos = nullptr;      // "Full Meas Pos"
  QLineEdit *Bpm = nullptr, *BeatLength = nullptr;  // "Beats per min.", "Beat length"
  QPushButton *AddTempo = nullptr, *DeleteTempo = nullptr;
  QListWidget* CurrentTempi = nullptr;     // "Current Tempi"
  QListWidget* ControlType = nullptr;      // "Control Type"
  QTableWidget* Settings = nullptr;        // "Settings"
  QPushButton *AddChange = nullptr, *Delete = nullptr, *SaveButton = nullptr, *RevertButton = nullptr,
              *QuitButton = nullptr;
  QLabel* Changes = nullptr;

  // The marks in force in the loaded piece, unsaved changes dropped.
  void Refresh();
  void AddChangeClick();
  void DeleteClick();
  void AddTempoClick();
  void DeleteTempoClick();
  void SaveClick();
  void RevertClick();

  MARKUP markup;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fillPositions();
  void showMarks();
  void selectPosition(RAT position);
  const RAT* chosenPosition() const;
  void reloadPiece(const std::string& previous_marks);
  std::vector<RAT> positions_;
  std::vector<int> rows_, tempi_;
};
