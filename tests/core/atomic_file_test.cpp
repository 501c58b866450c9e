/*
 * Tests that AtomicFile leaves its target as it was until commit and leaves no temporary file
 * behind when dropped without one, that a failed open makes commit fail as well, and that
 * open_to_append adds lines to a plain file but refuses a symbolic link, whether the link points
 * at a file or at nothing.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "engine/core/atomic_file.h"
#include "engine/core/paths.h"
#include "tests/support/test_support.h"

namespace {

// Counts a folder's entries; a count of 1 shows that only the target is there and no temporary
// file sits beside it.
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
  // The AtomicFile went out of scope uncommitted, so the old text must survive and its temporary
  // must already be gone.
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
  // A commit after a failed open must report failure and create nothing.
  EXPECT_FALSE(out.commit());
}

TEST(OpenToAppend, AppendsToAFileButNeverThroughALink) {
  TempDir dir, outside;
  const std::string log = dir.file("log.txt");
  for (const char* line : {"one\n", "two\n"}) {
    FILE* f = open_to_append(log);
    ASSERT_NE(f, nullptr);
    std::fputs(line, f);
    std::fclose(f);
  }
  EXPECT_EQ(read_text(log), "one\ntwo\n");
  // A link to a file elsewhere, and one to where a file would be made.
  write_text(outside.file("victim"), "not Tembrook's\n");
  std::filesystem::create_symlink(outside.file("victim"), dir.file("to-file"));
  std::filesystem::create_symlink(outside.file("missing"), dir.file("dangling"));
  for (const char* name : {"to-file", "dangling"}) {
    EXPECT_EQ(open_to_append(dir.file(name)), nullptr) << name;
    // Both links must fail with ELOOP, so the dangling one is refused as a link rather than
    // followed to create the missing file outside.
    EXPECT_EQ(errno, ELOOP) << name;
  }
  EXPECT_EQ(read_text(outside.file("victim")), "not Tembrook's\n");
  EXPECT_FALSE(std::filesystem::exists(outside.file("missing")));
}
