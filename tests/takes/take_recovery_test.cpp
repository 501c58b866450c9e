// A take cut off while it was written is found and recovered: its audio
// kept to the last whole frame both 48 kHz files hold, its 8 kHz files and
// range made from what the disk holds; a take that holds nothing goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_format.h"
#include "engine/audio/audio_state.h"
#include "engine/core/paths.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_recovery.h"
#include "tests/takes/takes_fixture.h"

namespace fs = std::filesystem;

namespace {

// `bytes` of 16-bit samples all of value `sample`.
std::string samples(int64_t bytes, int16_t sample) {
  std::string s(static_cast<size_t>(bytes), '\0');
  for (int64_t i = 0; i + 1 < bytes; i += 2) {
    s[i] = static_cast<char>(sample & 0xff);
    s[i + 1] = static_cast<char>((sample >> 8) & 0xff);
  }
  return s;
}

int64_t size_or_absent(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

constexpr const char* RANGE = "start_pos = 1+0/1\nend_pos = 3+1/2\n";

}  // namespace

TEST_F(TakesTest, ACutOffTakeIsRecoveredFromWhatTheDiskHoldsOrRemoved) {
  struct Case {
    const char* what;
    int64_t solo_48k, orchestra_48o, raw;  // bytes on disk; -1 absent
    bool temporary;                        // a ".raw" being written whole at the cut
    int frames;                            // kept; -1 removed
  };
  const int64_t F = FRAME_BYTES_48K;
  const Case cases[] = {
      {"both files, cut mid-frame", 10 * F + 700, 12 * F, -1, true, 10},
      {"the orchestra behind the soloist", 12 * F, 9 * F + 2048, -1, false, 9},
      {"no orchestra file", 5 * F, -1, -1, false, 5},
      {"cut while it was finished", 8 * F, 8 * F, 8 * FRAME_BYTES_8K, false, 8},
      {"less than a frame", F - 2, F - 2, -1, true, -1},
      {"nothing but its mark", -1, -1, -1, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder());
    make_folders(folder());
    ASSERT_TRUE(select_take("sonata.004"));
    write_text(take_file(RECORDING_MARK), RANGE);
    if (c.solo_48k >= 0) write_text(take_file("48k"), samples(c.solo_48k, 1200));
    if (c.orchestra_48o >= 0) write_text(take_file("48o"), samples(c.orchestra_48o, 600));
    if (c.raw >= 0) write_text(take_file("raw"), samples(c.raw, 7));
    if (c.temporary) write_text(take_file("raw") + ".tmp-Xy12Zq", "part");
    write_text(take_file_of("sonata.003", "raw"), "an earlier take");

    const std::vector<TAKE_RECOVERY> done = recover_cut_off_takes();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].name, "sonata.004");
    EXPECT_EQ(done[0].failure, "");
    EXPECT_EQ(done[0].removed, c.frames < 0);
    EXPECT_FALSE(cut_off_takes_pending());
    EXPECT_EQ(read_text(take_file_of("sonata.003", "raw")), "an earlier take");
    if (c.frames < 0) {
      EXPECT_EQ(files_of_take("sonata.004"), std::vector<std::string>{});
      continue;
    }
    ASSERT_TRUE(select_take("sonata.004"));
    EXPECT_NEAR(done[0].secs, c.frames * 0.032, 1e-9);
    EXPECT_EQ(size_or_absent(take_file("raw")), c.frames * int64_t{FRAME_BYTES_8K});
    if (c.raw < 0) {
      // Both 48 kHz files end at the same whole frame; the 8 kHz copy of the
      // orchestra is its every sixth sample's average.
      EXPECT_EQ(size_or_absent(take_file("48k")), c.frames * F);
      EXPECT_EQ(size_or_absent(take_file("48o")), c.orchestra_48o < 0 ? -1 : c.frames * F);
      EXPECT_EQ(read_text(take_file("ork")),
                c.orchestra_48o < 0 ? "" : samples(c.frames * int64_t{FRAME_BYTES_8K}, 600));
    } else {
      EXPECT_EQ(read_text(take_file("raw")), samples(c.raw, 7));  // whole already: kept as it is
    }
    EXPECT_EQ(read_text(take_file("times")), RANGE);
    EXPECT_NE(recovered_note("sonata.004"), "");
    for (const std::string& file : files_of_take("sonata.004"))
      EXPECT_EQ(file.find(".tmp-"), std::string::npos) << file;
  }
}

TEST_F(TakesTest, RecoveryLeavesAFolderThatLinksOutOfTheDataRootAlone) {
  TempDir outside;
  make_folders(root_.root() + "audio/Bert");
  fs::create_symlink(outside.path(), root_.root() + "audio/Bert/sonata");
  write_text(outside.file("sonata.000.recording"), RANGE);
  write_text(outside.file("sonata.000.48k"), samples(4 * FRAME_BYTES_48K, 100));
  EXPECT_EQ(recover_cut_off_takes().size(), 0u);
  EXPECT_EQ(size_or_absent(outside.file("sonata.000.48k")), 4 * FRAME_BYTES_48K);
  EXPECT_FALSE(fs::exists(outside.file("sonata.000.raw")));
}
