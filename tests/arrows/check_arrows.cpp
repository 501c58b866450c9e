// check_arrows SOURCE_ROOT: prints every include or link against the arrows
// and exits 1 when there is one.
#include <cstdio>

#include "tests/arrows/arrows.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_arrows SOURCE_ROOT\n");
    return 2;
  }
  const std::vector<std::string> faults = check_arrows(argv[1]);
  for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
  if (faults.empty()) std::printf("check_arrows: every include and link keeps the arrows\n");
  return faults.empty() ? 0 : 1;
}
