#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/atomic_file.h"
#include "tests/support/test_support.h"

namespace {

int files_in(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

}  // namespace

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  std::string target = dir.file("take.times");
  write_text(target, "good\n");
  {
    AtomicFile out;
    ASSERT_TRUE(out.open(target));
    std::fputs("half-writ", out.file());
    // No commit: as if the writer failed midway.
  }
  EXPECT_EQ(read_text(target), "good\n");
  EXPECT_EQ(files_in(dir.path()), 1) << "the temporary file stayed behind";

  AtomicFile out;
  ASSERT_TRUE(out.open(target));
  std::fputs("better\n", out.file());
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read_text(target), "better\n");
  EXPECT_EQ(files_in(dir.path()), 1);
}

TEST(AtomicFile, CannotOpenInAMissingFolder) {
  AtomicFile out;
  EXPECT_FALSE(out.open("/nonexistent-folder/x"));
  EXPECT_FALSE(out.commit());
}
