// A panel of the main window (Navigate, Live, Mix, Input): a caption over
// a body. A click anywhere on it, even while its body is disabled, asks
// for its mode.
#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

class ModePanel : public QFrame {
  Q_OBJECT
 public:
  ModePanel(const QString& caption, QWidget* parent = nullptr);
  QWidget* body() const { return body_; }
  QLabel* label() const { return label_; }
  // The body's controls work only while the panel is active.
  void setActive(bool on);
  bool active() const { return active_; }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* label_;
  QWidget* body_;
  bool active_ = true;
};
