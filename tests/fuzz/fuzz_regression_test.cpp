// Every input a fuzz run found a fault with stays a test: each file of
// tests/fuzz/regressions/<target>/ goes through its reader again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fuzz/fuzz_targets.h"

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputEndsInAResultOrAStop) {
  const fs::path kept = fs::path(TEMBROOK_SOURCE_DIR) / "tests/fuzz/regressions";
  int replayed = 0;
  for (const FUZZ_TARGET& target : fuzz_targets()) {
    const fs::path dir = kept / target.name;
    if (!fs::is_directory(dir)) continue;
    target.set_up();
    for (const auto& e : fs::directory_iterator(dir)) {
      if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
      SCOPED_TRACE(e.path().string());
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      const std::string data = bytes.str();
      target.run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
      ++replayed;
    }
  }
  RecordProperty("replayed", replayed);
}
