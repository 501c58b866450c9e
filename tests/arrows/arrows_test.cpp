/*
 * Builds small source trees on disk and runs check_arrows over each one, expecting no fault from
 * the base tree and exactly one from each altered copy. KEEPS_THE_ARROWS is a tree whose table,
 * includes and links all agree. Each Case writes its files over that tree and names a part of the
 * single fault it should cause. Every case is written into a fresh TempDir, so one case's changes
 * never reach the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/arrows/arrows.h"
#include "tests/support/test_support.h"

namespace {

// A small tree that keeps the arrows: core under score; app uses score's face.
const std::map<std::string, std::string> KEEPS_THE_ARROWS = {
    {"arrows.txt", "# a comment\nengine/core\nengine/score -> engine/core\napp -> engine/score\n"},
    {"engine/core/CMakeLists.txt", "add_library(t_core STATIC log.cpp)\n"},
    {"engine/core/api.h", "#include \"engine/core/log.h\"\n"},
    {"engine/core/log.h", ""},
    {"engine/core/log.cpp", "#include \"engine/core/log.h\"\n"},
    {"engine/score/CMakeLists.txt",
     "add_library(t_score STATIC\n  score.cpp)\ntarget_link_libraries(t_score PUBLIC t_core)\n"},
    {"engine/score/api.h", "#include \"engine/score/score.h\"\n"},
    {"engine/score/score.h", "#include \"engine/score/inner.h\"\n"},
    {"engine/score/inner.h", ""},
    {"engine/score/score.cpp", "#include \"engine/core/log.h\"\n#include <vector>\n"},
    {"app/api.h", ""},
    {"app/CMakeLists.txt", "add_library(t_app STATIC main.cpp)\ntarget_link_libraries(t_app t_score)\n"},
    {"app/main.cpp", "#include \"engine/score/api.h\"\n#include \"engine/score/score.h\"\n"},
};

// One variant of the base tree; `fault` is null when the tree must pass, otherwise text that must
// appear in the only fault reported.
struct Case {
  const char* what;
  std::map<std::string, std::string> changes;  // files written over the tree
  const char* fault;                           // a part of the one fault expected
};

}  // namespace

TEST(Arrows, EveryIncludeAndLinkAgainstTheTableIsFound) {
  // Each case breaks one rule, so it should yield one fault. For example, the cycle case adds
  // engine/core -> app, which closes app -> engine/score -> engine/core.
  const Case cases[] = {
      {"the tree as it is", {}, nullptr},
      {"an include upward",
       {{"engine/core/log.cpp", "#include \"engine/score/score.h\"\n"}},
       "engine/core/log.cpp:1: engine/core includes engine/score/score.h, against the arrows"},
      {"a link upward",
       {{"engine/core/CMakeLists.txt", "add_library(t_core STATIC log.cpp)\n"
                                       "target_link_libraries(t_core PRIVATE t_app)\n"}},
       "t_core (engine/core) links t_app (app), against the arrows"},
      {"a cycle in the table",
       {{"arrows.txt", "engine/core -> app\nengine/score -> engine/core\napp -> engine/score\n"}},
       "arrows.txt: a cycle through engine/core engine/score app"},
      {"a header the library keeps to itself",
       {{"app/main.cpp", "#include \"engine/score/inner.h\"\n"}},
       "app/main.cpp:1: engine/score/inner.h is inside engine/score (not in its api.h)"},
      {"test code in the product",
       {{"app/main.cpp", "#include \"tests/support/test_support.h\"\n"}},
       "includes test code"},
      {"the window toolkit in the engine",
       {{"engine/score/score.cpp", "#include <QWidget>\n"}},
       "the engine includes <QWidget>"},
      {"a library that does not say what others may include",
       {{"arrows.txt", "engine/core\nengine/score -> engine/core\napp -> engine/score\nengine/extra -> engine/core\n"},
        {"engine/extra/thing.cpp", ""}},
       "engine/extra: no api.h"},
      {"a folder the table does not place",
       {{"engine/extra/thing.cpp", ""}},
       "engine/extra: a folder of code not in arrows.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tree;
    std::map<std::string, std::string> files = KEEPS_THE_ARROWS;
    // A change at a path already in the tree replaces that file; a new path, such as
    // engine/extra/thing.cpp, is added.
    for (const auto& [path, text] : c.changes) files[path] = text;
    for (const auto& [path, text] : files) {
      // Folders are created before writing, because a change may place a file in a folder the base
      // tree lacks.
      std::filesystem::create_directories(std::filesystem::path(tree.file(path)).parent_path());
      write_text(tree.file(path), text);
    }
    const std::vector<std::string> faults = check_arrows(tree.path());
    if (!c.fault) {
      // The streamed message is built only when the expectation fails, so front() is reached only
      // when there is a fault to show.
      EXPECT_TRUE(faults.empty()) << faults.front();
      continue;
    }
    // The count must be exactly one, so a change that also trips a second rule fails here; "none"
    // is shown when nothing was found.
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "none" : faults.front());
    // The match is on a substring, so the fault may carry more text around the expected part, such
    // as a path prefix.
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
  }
}
