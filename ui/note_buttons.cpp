/*
 * Makes the shared note-walking controls. Each button is a small tool button at least 34 pixels
 * wide that takes no keyboard focus, and the measure box accepts only integers from 0 to 9999. The
 * tool tips name keys, but no shortcut is bound here.
 */
#include "ui/note_buttons.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QToolButton>

QToolButton* tool_button(const QString& text, const QString& hint) {
  auto* b = new QToolButton;
  b->setText(text);
  b->setToolTip(hint);
  // NoFocus keeps a click from taking the keyboard away from whatever widget had it.
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumWidth(34);
  return b;
}

NOTE_BUTTONS make_note_buttons(const QString& play_hint, const QString& undo_hint) {
  NOTE_BUTTONS b;
  // Only Play and Undo mark take their hints from the caller; the rest are fixed.
  b.play = tool_button("\u25B6 Play", play_hint);
  b.stop = tool_button("\u25A0 Stop", "Stop playing (s)");
  b.pause = tool_button("Pause", "Pause playing (w)");
  b.previous_note = tool_button("\u25C0 Note", "Move position backward (b,B)");
  b.next_note = tool_button("Note \u25B6", "Move position forward (f,F)");
  b.mark_earlier = tool_button("\u25C1 Mark", "Adjust mark backward (l,L)");
  b.mark_later = tool_button("Mark \u25B7", "Adjust mark forward (r,R)");
  b.undo_mark = tool_button("Undo mark", undo_hint);
  b.measure = new QLineEdit;
  b.measure->setToolTip("Jump to measure");
  b.measure->setPlaceholderText("meas.");
  b.measure->setMaximumWidth(56);
  // The validator is parented to the line edit, so it is deleted with it.
  b.measure->setValidator(new QIntValidator(0, 9999, b.measure));
  return b;
}
