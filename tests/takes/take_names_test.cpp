/*
 * Tests how take names are chosen and guarded. new_take_name picks the lowest number from 000 to
 * 999 that no entry in the piece folder claims, and all 1000 taken is a logged failure that
 * touches nothing. Player, piece and take names that could lead outside the folder are refused.
 * make_takes fills the folder with placeholder files, and TakesTest supplies the score and the
 * temporary data root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/takes/take_files.h"
#include "tests/takes/takes_fixture.h"

namespace {

// Writes an "x" file named sonata.NNN.ext for each number, padded to three digits, so tests can
// later check that nothing was overwritten.
void make_takes(const std::string& folder, const std::vector<int>& numbers, const char* ext) {
  make_folders(folder);
  for (int n : numbers) {
    char name[64];
    std::snprintf(name, sizeof name, "sonata.%03d.%s", n, ext);
    write_text(folder + name, "x");
  }
}

}  // namespace

TEST_F(TakesTest, NewTakeNameTakesTheFirstNumberOfWhichNoFileExists) {
  // A take cut off before its ".raw" (only its 48 kHz audio, its mark or a
  // temporary written), or a link planted under a take's name, keeps the
  // number: a new take would otherwise write over it.
  struct Case {
    std::vector<int> raw;
    std::vector<std::string> others;  // entries of the folder besides the ".raw" files
    const char* expected;
  };
  // {1} gives sonata.000: the lowest free number, not one past the highest. In the last case,
  // names with four or two digits, extra characters after the number, or another prefix claim
  // nothing.
  const Case cases[] = {
      {{}, {}, "sonata.000"},
      {{0, 1}, {}, "sonata.002"},
      {{1}, {}, "sonata.000"},
      {{0, 1, 2}, {"sonata.003.times"}, "sonata.004"},
      {{}, {"sonata.000.48k", "sonata.000.48o"}, "sonata.001"},
      {{}, {"sonata.000.recording", "sonata.001.raw.tmp-a1b2c3"}, "sonata.002"},
      {{}, {"sonata.000.48k -> elsewhere"}, "sonata.001"},
      {{}, {"sonata.0000.raw", "sonata.00.raw", "sonata.000x", "other.000.raw"}, "sonata.000"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder());
    make_takes(folder(), c.raw, "raw");
    for (const std::string& entry : c.others) {
      // An entry with " -> " becomes a symbolic link to a path in the data root that is never
      // created, so a dangling link must still claim its number.
      size_t arrow = entry.find(" -> ");
      if (arrow == std::string::npos)
        write_text(folder() + entry, "x");
      else
        std::filesystem::create_symlink(root_.root() + entry.substr(arrow + 4),
                                        folder() + entry.substr(0, arrow));
    }
    ASSERT_TRUE(new_take_name());
    EXPECT_STREQ(take.name, c.expected);
  }
}

TEST_F(TakesTest, AllThousandNamesUsedIsAClearFailureThatOverwritesNothing) {
  std::vector<int> all(1000);
  for (int i = 0; i < 1000; ++i) all[i] = i;
  make_takes(folder(), all, "raw");
  ASSERT_TRUE(select_take("sonata.017"));
  audio_reset();
  audio.recording.frames = 1;

  log_capture_begin();
  EXPECT_FALSE(new_take_name());
  // Once names run out, save_aborted_take returns 0 as well, take.name keeps the earlier
  // sonata.017, and every file still reads "x".
  EXPECT_EQ(save_aborted_take(true), 0);
  std::string log = log_capture_text();
  log_capture_end();
  EXPECT_NE(log.find("1000 files??? every take name from sonata.000 to sonata.999 is used"),
            std::string::npos);
  EXPECT_STREQ(take.name, "sonata.017");
  for (const auto& entry : std::filesystem::directory_iterator(folder()))
    ASSERT_EQ(read_text(entry.path()), "x") << entry.path();
}

TEST_F(TakesTest, OnlyPlainNamesBecomePathParts) {
  // SetUp selected player "Anna K", so each refused pair (a "..", a slash, an empty name) must
  // leave that selection as it was.
  for (auto [player, tag] : {std::pair{"..", "sonata"}, std::pair{"Anna", "../scores"},
                             std::pair{"a/b", "sonata"}, std::pair{"", "sonata"}}) {
    EXPECT_FALSE(select_player_piece(player, tag)) << player << " " << tag;
    EXPECT_STREQ(take.player, "Anna K");
  }
  EXPECT_FALSE(select_take("../../x"));
  EXPECT_EQ(take_folder(), root_.root() + "audio/Anna K/sonata/");
}
