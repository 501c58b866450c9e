/*
 * Drives the command-line tool through run_cli for three commands. to8k turns a raw 48 kHz file
 * into 8 kHz samples, export-wav writes a take as a WAV file, and decode-orchestra decodes a
 * piece's .ogg into a .raw file. TempDataRoot provides a data root in which a take of the piece
 * "s" is laid out. Each failure must exit with status 1 and say which failure it is.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/audio/audio_test_util.h"
#include "tests/support/test_support.h"

TEST(CliAudio, To8kExportWavAndDecodeOrchestra) {
  TempDataRoot root;
  TempDir work;

  // Three whole frames of 1536 samples plus 7 more; the expected 256 * 3 outputs show that the 7
  // trailing samples give no output.
  write_samples(work.file("s.000.48k"), sine(500, 48000, 9000, 1536 * 3 + 7));
  CliRun run = run_cli("to8k " + work.file("s.000.48k") + " " + work.file("s.000.raw"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_samples(work.file("s.000.raw")).size(), 256u * 3);

  // A take of the piece "s" by the player "default", with its 8 kHz pair.
  const std::string takes = root.root() + "audio/default/s/";
  std::filesystem::create_directories(takes);
  std::filesystem::create_directories(root.root() + "scores/s");
  std::filesystem::copy_file(work.file("s.000.raw"), takes + "s.000.raw");
  // The orchestra half of the pair has the same 768 samples as the soloist.
  write_samples(takes + "s.000.ork", std::vector<int16_t>(256 * 3, 100));
  run = run_cli("export-wav s s.000");
  EXPECT_EQ(run.status, 0) << run.out;
  // A 44-byte header plus 4 bytes for each of the 768 samples: 44 + 3072 = 3116 bytes.
  EXPECT_EQ(read_text(takes + "s.000.wav").size(), 44u + 256 * 3 * 4);
  // The take is named by its .raw path and the output by a stem; ".wav" is added to it.
  run = run_cli("export-wav s " + takes + "s.000.raw " + work.file("named"));  // the take by a path
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(std::filesystem::exists(work.file("named.wav")));

  // Each way of failing says which it is.
  std::filesystem::copy_file(work.file("s.000.raw"), takes + "s.002.raw");
  struct Case {
    std::string args;
    std::string says;
  };
  const Case failures[] = {
      {"export-wav s s.001", "export-wav: no take s.001 in " + takes},
      {"export-wav s s.002", "export-wav: take s.002 has its soloist but no orchestra"},
      {"export-wav s s.000 " + work.file("no/such/folder/x.wav"),
       "export-wav: couldn't write " + work.file("no/such/folder/x.wav") + ": No such file or directory"},
      {"export-wav s " + work.file("s.000.raw"), "is not a take of s in this data root"},
      {"decode-orchestra " + work.file("none"), "decode-orchestra: no piece folder " + work.file("none")},
      {"decode-orchestra " + root.root() + "scores/s",
       "decode-orchestra: the piece has no orchestra recording " + root.root() + "scores/s/s.ogg"},
  };
  for (const Case& c : failures) {
    run = run_cli(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
  }

  std::filesystem::create_directories(work.file("tone"));
  // The .ogg is named after its folder, and the folder is given with a trailing slash.
  std::filesystem::copy_file(TEMBROOK_FIXTURES "/audio/tone_1khz.ogg", work.file("tone/tone.ogg"));
  run = run_cli("decode-orchestra " + work.file("tone/"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_text(work.file("tone/tone.raw")).size(), 48000u);

  std::filesystem::create_directories(work.file("bad"));
  write_text(work.file("bad/bad.ogg"), "not vorbis");
  run = run_cli("decode-orchestra " + work.file("bad"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Couldn't find Ogg Vorbis data in " + work.file("bad/bad.ogg")), std::string::npos)
      << run.out;
  // A failed decode leaves no partial .raw behind.
  EXPECT_FALSE(std::filesystem::exists(work.file("bad/bad.raw")));
}
