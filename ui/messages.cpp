/*
 * Every message is logged. It then goes to Tmessage, or into a list kept for tests while recording
 * is on or before the form exists.
 */
#include "ui/messages.h"

#include "engine/core/log.h"
#include "ui/dialogs/tmessage.h"
#include "ui/forms.h"

namespace {
bool recording = false;
}

QStringList& recorded_messages() {
  static QStringList list;
  return list;
}

void messages_record(bool on) {
  recording = on;
  // Switching either way clears the list.
  recorded_messages().clear();
}

void show_message(const QString& text) {
  log_line("message: %s", text.toUtf8().constData());
  if (recording || !forms.message) {
    recorded_messages().append(text);
    return;
  }
  forms.message->ShowText(text);
}
