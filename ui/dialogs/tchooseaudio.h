// "Choose Take": the player's takes of the piece, newest last, with the
// chosen take's details beside the list (when it was recorded, how long,
// which measures, whether it was checked and whether it trains).
#pragma once

#include <QDialog>
#include <vector>

#include "app/take_list.h"

class QListWidget;
class QTableWidget;

class TChooseAudio : public QDialog {
  Q_OBJECT
 public:
  explicit TChooseAudio(QWidget* parent = nullptr);
  // The chosen take's name after "Ok"; empty otherwise.
  QString chosen;
  QListWidget* TakeList = nullptr;
  QTableWidget* DetailGrid = nullptr;
  void OkClick();
  void TakeListClick(int row);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<TAKE_DETAILS> takes_;
};
