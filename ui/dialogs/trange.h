// "choose range": the measures to rehearse, by hand (a measure, its pass
// through a repeat, a position in it, for the start and for the end) or
// from the range history.
#pragma once

#include <QDialog>
#include <vector>

#include "engine/score/rat.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class Trange : public QDialog {
  Q_OBJECT
 public:
  explicit Trange(QWidget* parent = nullptr);

  QSpinBox *StartMeasure, *StartRepeat, *EndMeasure, *EndRepeat;
  QListWidget *StartPositions, *EndPositions;  // "Full Start Position", "Full End Position"
  QLineEdit* SelectionName;
  QListWidget* RangeList;
  QPushButton* OkButton;

  // Fills the lists for the loaded piece, the current range selected.
  void Prepare();
  void OkClick();
  void RangeListClick(int row);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fillPositions(QSpinBox* measure, QSpinBox* repeat, QListWidget* list, std::vector<RAT>* positions);
  void selectPosition(RAT position, QSpinBox* measure, QSpinBox* repeat, QListWidget* list,
                      std::vector<RAT>* positions);
  std::vector<RAT> start_positions_, end_positions_;
  struct Entry {
    RAT start, end;
    QString name;
  };
  std::vector<Entry> history_;
};
