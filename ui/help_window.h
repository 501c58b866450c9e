// The user guide, shown in the program (docs/user-guide.md, built in).
#pragma once

#include <QDialog>

class QTextBrowser;

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  QTextBrowser* browser = nullptr;
};
