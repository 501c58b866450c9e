// The take lists: one name a line, so that a piece whose tag holds a space
// keeps its takes whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/take_lists.h"
#include "tests/support/test_support.h"

TEST(TakeLists, KeepANameWithASpaceWhole) {
  TempDir dir;
  const std::string path = dir.file("my piece.bex");
  ASSERT_TRUE(add_to_take_list(path, {"my piece.000", "my piece.001"}));
  ASSERT_TRUE(add_to_take_list(path, {"my piece.001", "my piece.002"}));
  std::vector<std::string> names;
  ASSERT_TRUE(read_take_list(path, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"my piece.000", "my piece.001", "my piece.002"}));
  bool was_listed = false;
  ASSERT_TRUE(remove_from_take_list(path, "my piece.001", &was_listed));
  EXPECT_TRUE(was_listed);
  ASSERT_TRUE(read_take_list(path, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"my piece.000", "my piece.002"}));
  EXPECT_EQ(read_text(path), "my piece.000\nmy piece.002\n");
}
