// Every message of the program goes through the message form, Tmessage.
#pragma once

#include <QString>
#include <QStringList>

// Shows `text` in Tmessage and waits for "Ok".
void show_message(const QString& text);

// Tests record the messages instead of waiting on them.
void messages_record(bool on);
QStringList& recorded_messages();
