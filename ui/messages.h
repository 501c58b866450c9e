// Every message of the program goes through the message form, Tmessage.
#pragma once

#include <QString>
#include <QStringList>

// Load Take when the player has recorded nothing of the piece: %1 the
// player, %2 the piece's title, %3 its tag.
constexpr const char* NO_TAKES_YET =
    "%1 has no takes of %2 yet.  Make one in the Live panel (Begin rehearsal), or bring a recording "
    "in with: tembrook-cli import-take %3 RECORDING.wav --player %1";

// Shows `text` in Tmessage and waits for "Ok".
void show_message(const QString& text);

// Tests record the messages instead of waiting on them.
void messages_record(bool on);
QStringList& recorded_messages();
