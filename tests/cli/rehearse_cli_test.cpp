// tembrook-cli rehearse on the demo piece: a whole rehearsal on the file
// device writes a take that reads back and ends with the report line; the
// clock's speed does not change the take; the user's stop keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class Rehearse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDataRoot;
    const std::string log = root_->root() + "install.txt";
    const std::string command = std::string("TEMBROOK_CLI=") + TEMBROOK_CLI_PATH + " " + TEMBROOK_SOURCE_DIR +
                                "/tools/install-demo " + root_->root() + " > " + log + " 2>&1";
    installed_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_); }

  static std::string take(const std::string& name, const char* ext) {
    return root_->root() + "audio/default/demo/" + name + "." + ext;
  }
  // The take a run wrote, from its "take NAME: N frames" line.
  static std::string take_of(const std::string& out, int* frames) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"(take (demo\.\d{3}): (\d+) frames)"))) return "";
    *frames = std::stoi(m[2]);
    return m[1];
  }

  static TempDataRoot* root_;
  static bool installed_;
};

TempDataRoot* Rehearse::root_ = nullptr;
bool Rehearse::installed_ = false;

TEST_F(Rehearse, TheDemoRehearsalWritesATakeThatReadsBack) {
  const std::string wav = root_->root() + "demo.wav";
  const CliRun run = run_cli("rehearse demo --soloist demo.000 --out " + wav);
  ASSERT_EQ(run.status, 0) << run.out;
  int frames = 0;
  const std::string name = take_of(run.out, &frames);
  ASSERT_FALSE(name.empty()) << run.out;
  // The demo's soloist plays 22.7 s; the device listens a second longer.
  EXPECT_NEAR(frames * 0.032, 23.7, 0.2);
  EXPECT_EQ(fs::file_size(take(name, "raw")), frames * 512u);
  EXPECT_EQ(fs::file_size(take(name, "ork")), frames * 512u);
  EXPECT_NEAR(fs::file_size(take(name, "48k")) / 3072.0, frames, 2);
  // The orchestra after the device's offset (2048 samples) of silence.
  EXPECT_NEAR((fs::file_size(take(name, "48o")) - 2 * 2048) / 3072.0, frames, 2);
  EXPECT_NE(read_text(take(name, "times")).find("start_pos = "), std::string::npos);
  // Stereo 16-bit at 48 kHz, as long as the take.
  EXPECT_NEAR((fs::file_size(wav) - 44) / 4.0 / 48000, frames * 0.032, 0.2);
  EXPECT_NE(run.out.find(", aligned"), std::string::npos) << run.out;

  // The orchestra keeps with the rendered soloist about as a human ensemble
  // would (20 to 50 ms): measured 33 ms median. The tail
  // is its entry, heard only once the follower has decided the soloist's
  // first note.
  std::smatch m;
  const std::string last = run.out.substr(run.out.rfind("rehearse: "));
  ASSERT_TRUE(std::regex_match(
      last, m, std::regex(R"(rehearse: coincident=(\d+) median_ms=(\S+) p95_ms=(\S+) within50=(\S+)\n)")))
      << last;
  EXPECT_GE(std::stoi(m[1]), 30);  // of the demo's 32 shared notes
  EXPECT_LE(std::stod(m[2]), 40.0);
  EXPECT_LE(std::stod(m[3]), 200.0);
  // The follower places an onset where the note's pitch speaks, about 10 ms
  // after the rendered note's start (its attack ramps up): 69 % within 50 ms
  // with the built-in listening models the test root has.
  EXPECT_GE(std::stod(m[4]), 65.0);

  // The soloist's true onsets went on with the new take, on its clock: the
  // take evaluates as its source does (the follower within 50 ms of them).
  EXPECT_NE(run.out.find("true onsets of "), std::string::npos) << run.out;
  const CliRun evaluated = run_cli("evaluate demo " + name);
  ASSERT_EQ(evaluated.status, 0) << evaluated.out;
  ASSERT_TRUE(std::regex_search(evaluated.out, m, std::regex(R"(evaluate: notes=(\d+) online50=(\S+) \S+ offline50=(\S+))")))
      << evaluated.out;
  EXPECT_GE(std::stoi(m[1]), 30) << evaluated.out;  // of the demo's 34 played notes
  EXPECT_GE(std::stod(m[3]), 80.0) << evaluated.out;
}

TEST_F(Rehearse, APacedClockAndAnyBufferSizeGiveTheSameTake) {
  // Three seconds of the demo's soloist keep the paced run short.
  const std::string excerpt = root_->root() + "excerpt.48k";
  {
    std::ifstream in(take("demo.000", "48k"), std::ios::binary);
    std::string bytes(3 * 48000 * 2, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(excerpt, std::ios::binary).write(bytes.data(), in.gcount());
  }
  std::string reference_solo, reference_orchestra;
  for (const char* how : {"", "--paced", "--buffer 1000"}) {
    SCOPED_TRACE(how);
    const CliRun run = run_cli("rehearse demo --soloist " + excerpt + " " + how);
    ASSERT_EQ(run.status, 0) << run.out;
    int frames = 0;
    const std::string name = take_of(run.out, &frames);
    const std::string solo = read_text(take(name, "raw")) + read_text(take(name, "48k"));
    const std::string orchestra = read_text(take(name, "48o"));
    if (reference_solo.empty()) {
      reference_solo = solo;
      reference_orchestra = orchestra;
      continue;
    }
    if (std::string(how) == "--paced") {
      // The transforms' plans are kept, so the orchestra is the same bit for bit.
      EXPECT_TRUE(solo == reference_solo);
      EXPECT_TRUE(orchestra == reference_orchestra);
    } else {  // another buffer size may end the take one frame apart
      EXPECT_EQ(solo.substr(0, 4096), reference_solo.substr(0, 4096));
    }
    // A recording that came without true onsets gives its take none, and
    // evaluate says that, not that a file is damaged.
    EXPECT_FALSE(fs::exists(take(name, "truth")));
    const CliRun evaluated = run_cli("evaluate demo " + name);
    EXPECT_EQ(evaluated.status, 1) << evaluated.out;
    EXPECT_NE(evaluated.out.find("take " + name + " has no true onsets"), std::string::npos) << evaluated.out;
    EXPECT_EQ(evaluated.out.find("couldn't read"), std::string::npos) << evaluated.out;
  }
}

TEST_F(Rehearse, TheUsersStopKeepsTheTakeSoFar) {
  const CliRun run = run_cli("rehearse demo --soloist demo.000 --stop-after 3");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("stopped by the user; the take is kept"), std::string::npos) << run.out;
  int frames = 0;
  const std::string name = take_of(run.out, &frames);
  EXPECT_NEAR(frames * 0.032, 3, 0.2);
  EXPECT_EQ(fs::file_size(take(name, "raw")), frames * 512u);
}

// A looped range: each pass its own aligned take of that range, as many as
// asked for; the user's stop ends the loop with the pass it stopped.
TEST_F(Rehearse, ALoopedRangeMakesATakeOfEachPass) {
  const CliRun run = run_cli("rehearse demo --soloist demo.000 --from 3+0/1 --to 5+0/1 --passes 2");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::regex pass_take(R"(loop, pass (\d) of 2\n[^\n]*from 3\+0/1 to 5\+0/1[^\n]*\ntake (demo\.\d{3}): \d+ frames[^\n]*, aligned)");
  std::vector<std::string> takes;
  for (auto m = std::sregex_iterator(run.out.begin(), run.out.end(), pass_take); m != std::sregex_iterator(); ++m) {
    EXPECT_EQ((*m)[1], std::to_string(takes.size() + 1));
    takes.push_back((*m)[2]);
  }
  ASSERT_EQ(takes.size(), 2u) << run.out;
  EXPECT_NE(takes[0], takes[1]);
  for (const std::string& t : takes) EXPECT_TRUE(fs::exists(take(t, "times"))) << t;

  const CliRun stopped = run_cli("rehearse demo --soloist demo.000 --loop --stop-after 2");
  ASSERT_EQ(stopped.status, 0) << stopped.out;
  EXPECT_NE(stopped.out.find("loop, pass 1 (Ctrl+C stops the loop)"), std::string::npos) << stopped.out;
  EXPECT_NE(stopped.out.find("stopped by the user; the take is kept"), std::string::npos) << stopped.out;
  EXPECT_EQ(stopped.out.find("loop, pass 2"), std::string::npos) << stopped.out;
}

// As saving a verified rehearsal as a training example: the take joins the
// player's training list and the player's timing model is trained.
TEST_F(Rehearse, ARehearsalKeptForTrainingTeachesThePlayer) {
  const CliRun run = run_cli("rehearse demo --player kim --stop-after 3 --train --soloist " + take("demo.000", "48k"));
  ASSERT_EQ(run.status, 0) << run.out;
  int frames = 0;
  const std::string name = take_of(run.out, &frames);
  const std::string folder = root_->root() + "audio/kim/demo/";
  EXPECT_EQ(read_text(folder + "demo.bex"), name + "\n");
  EXPECT_EQ(read_text(folder + "demo.ex"), name + "\n");
  EXPECT_TRUE(fs::exists(folder + "demo_accomp+solo_train.bnt"));
  EXPECT_NE(run.out.find("trained the timing model of kim on 1 takes"), std::string::npos) << run.out;
}

TEST_F(Rehearse, RefusesWhatItCannotRehearse) {
  struct Case {
    const char* args;
    int status;
  };
  const Case cases[] = {
      {"demo", 2},                                          // no soloist
      {"demo --soloist demo.000 --from 1+0/1", 2},          // a range needs both ends
      {"demo --soloist demo.000 --buffer 0", 2},
      {"demo --soloist nowhere.48k", 1},
      {"nopiece --soloist demo.000", 1},
      {"demo --soloist demo.000 --player ../x", 1},
      {"demo --soloist demo.000 --passes 0", 2},
      {"demo --soloist demo.000 --loop --out loop.wav", 2},  // one file for many passes
  };
  for (const Case& c : cases) EXPECT_EQ(run_cli(std::string("rehearse ") + c.args).status, c.status) << c.args;
}

// The oracle renders the take's accompaniment from the take's alignment:
// as long as the take, and sounding.
TEST_F(Rehearse, TheOracleRendersATakesAccompanimentFromItsAlignment) {
  const CliRun unaligned = run_cli("oracle demo demo.000");
  EXPECT_EQ(unaligned.status, 1);
  EXPECT_NE(unaligned.out.find("has no alignment"), std::string::npos) << unaligned.out;

  ASSERT_EQ(run_cli("align demo demo.000").status, 0);
  const CliRun run = run_cli("oracle demo demo.000");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto soloist_bytes = fs::file_size(take("demo.000", "48k"));
  const auto orchestra_bytes = fs::file_size(take("demo.000", "48o"));
  // Whole hops of 1024 samples (2048 bytes) up to the take's length.
  EXPECT_EQ(orchestra_bytes % 2048, 0u);
  EXPECT_LE(orchestra_bytes > soloist_bytes ? orchestra_bytes - soloist_bytes
                                            : soloist_bytes - orchestra_bytes,
            2048u);

  std::ifstream in(take("demo.000", "48o"), std::ios::binary);
  double sum_squares = 0;
  int16_t sample;
  size_t samples = 0;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
    sum_squares += double(sample) * sample;
    ++samples;
  }
  // A played orchestra, not silence: RMS above -40 dB of full scale.
  EXPECT_GT(std::sqrt(sum_squares / samples), 32768 * 0.01);
}

}  // namespace

namespace {

// A mono 16-bit WAV.
void write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate),
      u32(rate * 2), u16(2), u16(16), out.write("data", 4), u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

std::vector<int16_t> read_48k(const std::string& path) {
  const std::string bytes = read_text(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The report's last line: median and share within 50 ms; -1 when absent.
void ensemble_figures(const std::string& out, double* median_ms, double* within50) {
  *median_ms = *within50 = -1;
  const size_t at = out.rfind("rehearse: coincident=");
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at, "rehearse: coincident=%*d median_ms=%lf p95_ms=%*f within50=%lf", median_ms,
                within50);
}

}  // namespace

// A recording at 44.1 kHz is converted as import-take converts it (the
// device took it for its own failure), and the orchestra keeps with it as
// with the 48 kHz original.
TEST_F(Rehearse, ASoloistAtAnotherRateIsConverted) {
  const std::vector<int16_t> original = read_48k(take("demo.000", "48k"));
  std::vector<int16_t> at_44k(original.size() * 441 / 480);
  for (size_t i = 0; i < at_44k.size(); ++i) {  // linear: the follower listens below 4 kHz
    const double x = i * 480.0 / 441.0;
    const size_t k = static_cast<size_t>(x);
    const double next = k + 1 < original.size() ? original[k + 1] : 0;
    // As loud as a 48 kHz WAV of it would come in: the device halves a WAV.
    at_44k[i] = static_cast<int16_t>(std::lrint(2 * (original[k] + (x - k) * (next - original[k]))));
  }
  const std::string wav = root_->root() + "soloist-44k.wav";
  write_wav(wav, at_44k, 44100);
  const CliRun run = run_cli("rehearse demo --soloist " + wav + " --truth " + take("demo.000", "truth"));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("is at 44100 Hz: converted to 48000 Hz"), std::string::npos) << run.out;
  double median_ms, within50;
  ensemble_figures(run.out, &median_ms, &within50);
  EXPECT_GE(median_ms, 0) << run.out;
  EXPECT_LE(median_ms, 40.0) << run.out;
  EXPECT_GE(within50, 65.0) << run.out;  // as the 48 kHz original's
}

// What a rehearsal cannot use is said before anything is written, and a
// silent soloist is not passed off as a rehearsal.
TEST_F(Rehearse, SaysPlainlyWhatItCannotUse) {
  const std::string silence = root_->root() + "silence.wav";
  write_wav(silence, std::vector<int16_t>(3 * 48000, 0), 48000);
  struct Case {
    std::string args;
    int status;
    std::string says;
    bool rehearses;
  };
  const std::vector<Case> cases = {
      {"--soloist " + silence, 1, "rehearse: no note was heard", true},
      {"--soloist demo.000 --out " + root_->root() + "no/such/folder/out.wav", 1, "rehearse: couldn't create", false},
      {"--soloist demo.000 --out " + root_->root(), 1, "is a folder", false},
      {"", 2, "rehearse: --soloist FILE|TAKE or --live is needed", false},
      {"--soloist demo.000 --from 4+0/1", 2, "rehearse: --from and --to go together", false},
  };
  for (const Case& c : cases) {
    const CliRun run = run_cli("rehearse demo " + c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    int frames = 0;
    EXPECT_EQ(!take_of(run.out, &frames).empty(), c.rehearses) << c.args << "\n" << run.out;
  }
}

// A take of the whole piece rehearsed from a later note starts where its
// true onsets, else its alignment, put that note (it started at 0 s and the
// orchestra ran seconds ahead); a take with neither is refused.
TEST_F(Rehearse, APartOfAWholeTakeStartsWhereItsOnsetsPutIt) {
  const std::string wav = root_->root() + "whole.wav";
  write_wav(wav, read_48k(take("demo.000", "48k")), 48000);
  const CliRun imported = run_cli("import-take demo " + wav);
  ASSERT_EQ(imported.status, 0) << imported.out;
  const std::string name = imported.out.substr(imported.out.rfind("demo."), 8);
  const std::string part = " --from 4+0/1 --to 6+0/1";

  const CliRun unplaced = run_cli("rehearse demo --soloist " + name + part);
  EXPECT_EQ(unplaced.status, 1) << unplaced.out;
  EXPECT_NE(unplaced.out.find("has no true onsets and no alignment to find 4+0/1"), std::string::npos)
      << unplaced.out;

  ASSERT_EQ(run_cli("align demo " + name).status, 0);
  for (const std::string& soloist : {name, std::string("demo.000")}) {  // by its alignment, by its truth
    const CliRun run = run_cli("rehearse demo --soloist " + soloist + part);
    ASSERT_EQ(run.status, 0) << run.out;
    double median_ms, within50;
    ensemble_figures(run.out, &median_ms, &within50);
    EXPECT_GE(median_ms, 0) << run.out;
    EXPECT_LE(median_ms, 50.0) << soloist << "\n" << run.out;  // 2.6 s when the take started at 0 s
    EXPECT_GE(within50, 50.0) << soloist << "\n" << run.out;
  }
}

// predict takes a take by its name: its true onsets, as the file's path
// gives them; a take with no onsets to replay is named as such.
TEST_F(Rehearse, PredictReplaysATakeNamedAsTheOtherCommandsNameIt) {
  const CliRun by_path = run_cli("predict demo " + take("demo.000", "truth"));
  const CliRun by_name = run_cli("predict demo demo.000");
  ASSERT_EQ(by_name.status, 0) << by_name.out;
  EXPECT_NE(by_name.out.find("onsets of take demo.000: " + take("demo.000", "truth")), std::string::npos);
  EXPECT_EQ(by_name.out.substr(by_name.out.find('\n') + 1), by_path.out);

  const CliRun missing = run_cli("predict demo demo.987");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("predict: no take demo.987"), std::string::npos) << missing.out;
}

// A soloist who plays exactly as the orchestra's recording was played needs
// the recording as it is. Here the recording is made to the rendered
// soloist's exact times: each accompaniment note where the soloist reaches
// its score position. The orchestra must stay on its recording at every
// shared note, within what the follower's hearing of single onsets explains.
TEST(RehearseTogether, ASoloistPlayingAsTheRecordingLeavesTheOrchestraOnIt) {
  TempDataRoot root;
  const std::string rendered = std::string(TEMBROOK_FIXTURES) + "/rendered/";
  const std::string piece = root.root() + "scores/chorale/";
  fs::create_directories(piece);
  for (const char* ext : {"nam", "info", "bar", "tch", "solo", "acc"})
    fs::copy(rendered + "chorale." + ext, piece);
  const std::string table = rendered + "solo-truth.tsv";
  const std::string solo = rendered + "solo.flac --truth " + table + " --truth-column audio_sec";
  CliRun run = run_cli("import-take chorale " + solo);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string take = root.root() + "audio/default/chorale/chorale.000";
  // The orchestra's sound is beside the point and, heard in the microphone,
  // would only confuse the follower: a silent recording as long as the take.
  write_text(piece + "chorale.raw", std::string(fs::file_size(take + ".48k"), '\0'));

  // Each accompaniment note where the recording reaches its position:
  // linear by score position between the soloist's true onsets.
  ASSERT_EQ(read_piece((piece + "chorale").c_str()), 1) << score.failure;
  std::map<std::string, double> onsets;
  std::ifstream truth(take + ".truth");
  std::string name;
  for (double secs; truth >> name >> secs;) onsets[name] = secs;
  std::vector<std::pair<double, double>> by_position;
  for (int k = 0; k < score.num_solo; ++k)
    if (onsets.count(score.solo[k].name))
      by_position.emplace_back(rat_to_float(score.solo[k].wholerat), onsets[score.solo[k].name]);
  ASSERT_GE(by_position.size(), 20u);
  std::string times = "start_pos = unknown\nend_pos = unknown\nfirstnote = 0\nlastnote = " +
                      std::to_string(score.num_accomp - 1) + "\n";
  std::string atm;
  for (int a = 0; a < score.num_accomp; ++a) {
    const double p = rat_to_float(score.accomp[a].wholerat);
    size_t i = 1;
    while (i + 1 < by_position.size() && by_position[i].first < p) ++i;
    const auto& [p0, t0] = by_position[i - 1];
    const auto& [p1, t1] = by_position[i];
    const double secs = t0 + (p - p0) * (t1 - t0) / (p1 - p0);
    char text[200];
    std::snprintf(text, sizeof text, "%s\t%f\t0\n", score.accomp[a].name, secs * 8000 / 256);
    times += text;
    std::snprintf(text, sizeof text, "%s\t%6.3f\n", score.accomp[a].name, secs);
    atm += text;
  }
  write_text(piece + "chorale.times", times);
  write_text(piece + "chorale.atm", atm);
  ASSERT_EQ(run_cli("train chorale accompaniment").status, 0);
  // The same soloist again, now that the piece has its orchestra's times:
  // its ideal accompaniment is the recording itself.
  run = run_cli("import-take chorale " + solo + " --original " + table + " --original-column audio_sec");
  ASSERT_EQ(run.status, 0) << run.out;

  run = run_cli("rehearse chorale --soloist chorale.001");
  ASSERT_EQ(run.status, 0) << run.out;
  // The orchestra waits to hear the soloist begin: the notes the soloist
  // played before the orchestra first sounded are the follower's to catch
  // (here it misses the first), not the orchestra's to keep with.
  const std::regex sounded(R"(\n  (\S+) +orchestra +(\S+) s +soloist +(\S+) s)");
  std::map<std::string, double> soloist;
  double entry = 1e9;
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), sounded), end; it != end; ++it) {
    soloist[(*it)[1]] = std::stod((*it)[3]);
    entry = std::min(entry, std::stod((*it)[2]));
  }
  const std::regex shared(R"(\n  (\S+) +ideal +\S+ s +([-+]\d+\.\d) ms)");
  int notes = 0;
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), shared), end; it != end; ++it) {
    if (soloist.count((*it)[1]) && soloist[(*it)[1]] < entry) continue;
    EXPECT_LE(std::fabs(std::stod((*it)[2])), 60.0) << (*it)[1] << run.out;
    ++notes;
  }
  EXPECT_GE(notes, 20) << run.out;
  EXPECT_NE(run.out.find("\nideal: shared="), std::string::npos) << run.out;
}
