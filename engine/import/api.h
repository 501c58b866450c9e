// The import library's face: scores (Standard MIDI Files, MusicXML) read
// and laid out as a piece, the piece's files written, outside recordings
// brought to 48 kHz, orchestra note times read, and takes made from
// recordings.
#pragma once

#include "engine/import/audio_import.h"   // outside audio in, the piece's audio out
#include "engine/import/midi_file.h"      // the Standard MIDI File reader
#include "engine/import/musicxml_file.h"  // MusicXML, plain and .mxl
#include "engine/import/note_times.h"     // a table of orchestra note times
#include "engine/import/piece_files.h"    // the piece's score files from a layout
#include "engine/import/piece_layout.h"   // a score laid out as measures, tempi and notes
#include "engine/import/take_import.h"    // a take from a recording
