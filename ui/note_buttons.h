// The buttons that walk and correct note lines in a spectrogram, shared by
// the take view and the orchestra's note times so both answer alike.
#pragma once

#include <QString>

class QLineEdit;
class QToolButton;

// A small button that never takes the keyboard: keys belong to the view.
QToolButton* tool_button(const QString& text, const QString& hint);

struct NOTE_BUTTONS {
  QToolButton* play;
  QToolButton* stop;
  QToolButton* pause;
  QToolButton* previous_note;
  QToolButton* next_note;
  QToolButton* mark_earlier;
  QToolButton* mark_later;
  QToolButton* undo_mark;
  QLineEdit* measure;  // digits, then Return: jump to that measure
};

// Made unparented: the caller lays them out.
NOTE_BUTTONS make_note_buttons(const QString& play_hint, const QString& undo_hint);
