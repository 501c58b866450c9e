// The readers of outside files, each behind one fuzz entry: any bytes at
// all must end in a result or a Stop, never a memory error, undefined
// behaviour, a hang or another exception.
//
// libFuzzer drives them (tests/fuzz/fuzz_main.cpp, `./run fuzz`); the
// regression test replays every input kept in tests/fuzz/regressions/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FUZZ_TARGET {
  const char* name;
  void (*set_up)();  // once per process, before the first input
  void (*run)(const uint8_t* data, size_t size);
};

const std::vector<FUZZ_TARGET>& fuzz_targets();
const FUZZ_TARGET* find_fuzz_target(const std::string& name);

// Several files in one input, for readers of a folder: each file starts
// with a line "== NAME" (the extension or file name) and runs to the next
// such line. What comes before the first is ignored.
struct FUZZ_FILE {
  std::string name;
  std::string content;
};
std::vector<FUZZ_FILE> split_files(const uint8_t* data, size_t size);
std::string join_files(const std::vector<FUZZ_FILE>& files);
