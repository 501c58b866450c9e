/*
 * Tests the Standard MIDI File reader on byte images built in memory with the midi_bytes helpers.
 * parse feeds an image to parse_midi_bytes, and parse_stop turns the resulting stop into a string
 * that can be compared. The cases check the notes, tempo and meter it reads, the defaults it fills
 * in, and that malformed, truncated or corrupted input stops with a message naming the file and a
 * byte offset.
 */
#include "tests/support/test_support.h"
#include "engine/import/midi_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/stop.h"
#include "tests/import/midi_bytes.h"

namespace {

// Every image is parsed under the name "t.mid", which is why each expected stop message begins
// with "t.mid: byte".
MIDI_FILE parse(const Bytes& b) { return parse_midi_bytes("t.mid", b.data(), b.size()); }

// The stop a parse of `b` ends in; "(no stop)" when it reads.
std::string parse_stop(const Bytes& b) {
  // An empty message from stop_message means the parse returned without stopping.
  const std::string message = stop_message([&] { parse(b); });
  return message.empty() ? "(no stop)" : message;
}

}  // namespace

TEST(MidiFile, ReadsNotesTempoAndMeterThroughRunningStatusSysexAndMeta) {
  Bytes conductor = concat({
      time_sig_event(0, 3, 2),
      tempo_event(0, 500000),
      ev(0, {0xF0, 0x03, 0x01, 0x02, 0xF7}),  // sysex
      ev(0, {0xFF, 0x01, 0x02, 'h', 'i'}),    // text
      tempo_event(192, 250000),
  });
  Bytes violin = concat({
      ev(0, {0xFF, 0x03, 0x06, 'V', 'i', 'o', 'l', 'i', 'n'}),
      ev(0, {0x91, 60, 100}),
      ev(0, {64, 90}),        // running status
      ev(96, {60, 0}),        // note-on with velocity 0 releases
      ev(0, {0xB1, 7, 100}),  // a controller, skipped
      ev(0, {0x91, 62, 80}),
      ev(0, {64, 0}),
      ev(96, {0x81, 62, 64}),
      ev(0, {0x91, 67, 70}),  // never released: sounds to the track's end
      ev(48, {0xFF, 0x7F, 0x01, 0x00}),
  });
  // Format 1 with two tracks and 96 ticks per quarter, so the conductor is track 0 and the violin
  // is track 1.
  MIDI_FILE m = parse(concat({header(1, 2, 96), track(conductor), track(violin)}));

  EXPECT_EQ(m.format, 1);
  EXPECT_EQ(m.division, 96);
  EXPECT_EQ(m.track_names[1], "Violin");
  ASSERT_EQ(m.notes.size(), 4u);
  struct Want {
    int pitch, velocity;
    int64_t on, off;
  };
  // Traced: 60 and 64 (64 via running status 0x91) start at 0. Both end at tick 96, from
  // velocity-0 note-ons. 62 starts at 96 and ends at the 0x81 note-off at 192. 67 starts at 192
  // and lasts until end-of-track at 240.
  const Want want[] = {{60, 100, 0, 96}, {64, 90, 0, 96}, {62, 80, 96, 192}, {67, 70, 192, 240}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.notes[i].track, 1);
    EXPECT_EQ(m.notes[i].channel, 1);
    EXPECT_EQ(m.notes[i].pitch, want[i].pitch) << i;
    EXPECT_EQ(m.notes[i].velocity, want[i].velocity) << i;
    EXPECT_EQ(m.notes[i].on_tick, want[i].on) << i;
    EXPECT_EQ(m.notes[i].off_tick, want[i].off) << i;
  }
  ASSERT_EQ(m.time_sigs.size(), 1u);
  EXPECT_EQ(m.time_sigs[0].num, 3);
  // The meter's denominator is given as a power of two: time_sig_event(0, 3, 2) means 2^2 = 4.
  EXPECT_EQ(m.time_sigs[0].den, 4);
  ASSERT_EQ(m.tempos.size(), 2u);
  // The end is the end-of-track meta at 192 + 48 = 240.
  EXPECT_EQ(m.end_tick, 240);
  // Two quarters at 0.5 s, then quarters at 0.25 s.
  EXPECT_DOUBLE_EQ(midi_tick_seconds(m, 192), 1.0);
  // Tick 288 is one 96-tick quarter past the change at 192, so it adds 0.25 s.
  EXPECT_DOUBLE_EQ(midi_tick_seconds(m, 288), 1.25);
}

TEST(MidiFile, DefaultsWithoutTempoOrMeterAndPairsRepeatedNotesFirstInFirstOut) {
  Bytes body = concat({ev(0, {0x90, 60, 10}), ev(10, {0x90, 60, 20}), ev(10, {0x80, 60, 0}),
                       ev(10, {0x80, 60, 0}), ev(0, {0x90, 61, 5}), ev(0, {0x80, 61, 0})});
  MIDI_FILE m = parse(concat({header(0, 1, 480), track(body)}));
  // Pitch 60 starts at 0 and again at 10, and its offs come at 20 and 30. The first off pairs with
  // the first on, so velocity 10 ends at 20. Pitch 61 starts and ends at tick 30 with zero length.
  ASSERT_EQ(m.notes.size(), 2u);  // the note released where it began is dropped
  EXPECT_EQ(m.dropped_notes, 1);
  EXPECT_EQ(m.notes[0].velocity, 10);
  EXPECT_EQ(m.notes[0].off_tick, 20);
  EXPECT_EQ(m.notes[1].velocity, 20);
  EXPECT_EQ(m.notes[1].off_tick, 30);
  // Without tempo or meter events, 500000 µs per quarter and 4/4 apply. 960 ticks at division 480
  // is two quarters, or 1.0 s.
  EXPECT_EQ(m.tempos[0].usecs_per_quarter, 500000);
  EXPECT_EQ(m.time_sigs[0].num, 4);
  EXPECT_DOUBLE_EQ(midi_tick_seconds(m, 960), 1.0);
}

TEST(MidiFile, MalformedFilesStopNamingFileAndByte) {
  const Bytes ok_track = track(ev(0, {0x90, 60, 100}));
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  // Offsets count from the file's start. The 14-byte header chunk covers bytes 0 to 13, and the
  // first track's data begins at byte 22, after "MTrk" and its length.
  const Case cases[] = {
      {"truncated header",
       {'M', 'T', 'h', 'd', 0, 0},
       "t.mid: byte 0: file too short for a MIDI header"},
      {"no MThd", concat({{'R', 'I', 'F', 'F'}, be32(6)}),
       "t.mid: byte 0: not a Standard MIDI File (no MThd)"},
      {"chunk length past the end",
       concat({header(1, 1, 96), {'M', 'T', 'r', 'k'}, be32(1000), {0, 0x90}}),
       "t.mid: byte 14: chunk of 1000 bytes runs past the end of the file"},
      {"track ends inside an event",
       concat({header(1, 2, 96), {'M', 'T', 'r', 'k'}, be32(3), {0x00, 0x90, 60}, ok_track}),
       "t.mid: byte 25: event runs past the end of the track"},
      {"fewer tracks than announced", concat({header(1, 2, 96), ok_track}),
       "t.mid: byte 30: the header announces 2 tracks, the file holds 1"},
      {"five-byte delta time",
       concat({header(0, 1, 96), track({0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 1})}),
       "t.mid: byte 22: variable-length number longer than four bytes"},
      {"data byte with no running status", concat({header(0, 1, 96), track({0x00, 60, 100})}),
       "t.mid: byte 23: data byte without a status (no running status in force)"},
      {"sysex longer than its track",
       concat({header(0, 1, 96), track({0x00, 0xF0, 0x05, 0x01}, false)}),
       "t.mid: byte 25: sysex data runs past the end of the track"},
      {"meta longer than its track",
       concat({header(0, 1, 96), track({0x00, 0xFF, 0x03, 0x09, 'a'}, false)}),
       "t.mid: byte 26: meta event data runs past the end of the track"},
      {"status byte as data", concat({header(0, 1, 96), track({0x00, 0x90, 60, 0x90})}),
       "t.mid: byte 25: status byte where a data byte belongs"},
      {"format 2", concat({header(2, 1, 96), ok_track}),
       "t.mid: byte 8: only formats 0 and 1 are read"},
      {"time-code division", concat({header(1, 1, 0xE728), ok_track}),
       "t.mid: byte 12: time-code (SMPTE) timing is not supported"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_stop(c.bytes), c.message) << c.what;
}

TEST(MidiFile, MissingFileStops) {
  // A file that cannot be opened has no byte to name, so only the path appears.
  EXPECT_EQ(stop_message([] { read_midi_file("/nonexistent/x.mid"); }), "couldn't open /nonexistent/x.mid");
}

TEST(MidiFile, EveryTruncationAndEveryFlippedByteIsReadOrRefusedWithinBounds) {
  Bytes whole = concat({header(1, 2, 96),
                        track(concat({time_sig_event(0, 3, 2), tempo_event(0, 500000),
                                      ev(0, {0xF0, 0x03, 0x01, 0x02, 0xF7})})),
                        track(concat({ev(0, {0x90, 60, 100}), ev(96, {60, 0}),
                                      ev(0, {0xFF, 0x03, 0x01, 'v'}), ev(200, {0x80, 61, 0})}))});
  // Every proper prefix, the empty one included, has to stop with a located message and never
  // reads as a complete file.
  for (size_t n = 0; n < whole.size(); ++n) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
    EXPECT_NE(parse_stop(cut).find("t.mid: byte "), std::string::npos) << n << " bytes";
  }
  // Under the address sanitizer this also proves no read strays outside.
  for (size_t i = 0; i < whole.size(); ++i) {
    // 0x80 turns a data byte into a status byte or back, 0x7F changes the low seven bits, and 0xFF
    // changes all eight.
    for (uint8_t flip : {0x80, 0x7F, 0xFF}) {
      Bytes bent = whole;
      bent[i] ^= flip;
      std::string message = parse_stop(bent);
      // Each corrupted image either reads or stops with a located message. rfind(..., 0) == 0
      // tests for that prefix.
      EXPECT_TRUE(message == "(no stop)" || message.rfind("t.mid: byte ", 0) == 0)
          << "byte " << i << ": " << message;
    }
  }
}
