// One libFuzzer program per reader; FUZZ_TARGET_NAME picks it.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

namespace {

// Set by LLVMFuzzerInitialize, which runs before any input, so LLVMFuzzerTestOneInput uses it
// unchecked.
const FUZZ_TARGET* target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target = find_fuzz_target(FUZZ_TARGET_NAME);
  if (!target) {
    std::fprintf(stderr, "no fuzz target %s\n", FUZZ_TARGET_NAME);
    // Stops at once rather than fuzz with no target.
    std::abort();
  }
  target->set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  target->run(data, size);
  return 0;
}
