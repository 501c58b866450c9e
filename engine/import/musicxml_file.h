// A MusicXML score (score-partwise, plain or compressed as .mxl) read into
// the same form as a MIDI file, so that the piece is laid out by the same
// rules: each part becomes a track (1 for the first part, 2 for the next;
// track 0 holds the tempo and the time signatures), named by its part name.
//
// What the timing needs is kept: divisions, time signatures, the pickup
// (a first measure shorter than its time signature), ties (one note),
// metronome marks and sound tempos (120 quarters a minute when there are
// none), repeats and voltas played out in order. Grace notes and cue notes
// take no time and are left out. A fermata holds its beat twice as long:
// the written tempo halves from its note to the next onset, so that the
// orchestra waits there even before it has learnt anything.
#pragma once

#include <string>

#include "engine/import/midi_file.h"

// True when the file's first bytes are a ZIP archive's or XML text's
// rather than a Standard MIDI File's.
bool looks_like_musicxml(const std::string& path);

// Reads a .musicxml/.xml or .mxl file. A damaged file, one that is not
// score-partwise MusicXML, or one without notes stops, naming the file.
MIDI_FILE read_musicxml_file(const std::string& path);

// The same from the text of a MusicXML document; `name` is the file name
// that messages carry.
MIDI_FILE parse_musicxml_text(const std::string& name, const std::string& text);
