// tembrook-cli: the engine's command line.
//
//   tembrook-cli [--verbose] COMMAND [ARGS...] [--data-root DIR]
//
// Reads the data root from --data-root, else $TEMBROOK_DATA (or the XDG
// default). A stop of the engine, or anything else unforeseen, prints its
// message on standard error and exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/engine_init.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/printable.h"
#include "engine/core/stop.h"
#include "engine/takes/api.h"
#include "tools/cli/commands.h"

namespace {

int print_help(FILE* out) {
  std::fprintf(out, "usage: tembrook-cli [--verbose] COMMAND [ARGS...]\n\ncommands:\n");
  std::fprintf(out, "  %-16s %s\n", "help", "list the commands");
  for (const Command& c : commands()) std::fprintf(out, "  %-16s %s\n", c.name, c.summary);
  std::fprintf(out, "\n");
  for (const Command& c : commands()) std::fprintf(out, "  tembrook-cli %s %s\n", c.name, c.usage);
  return 0;
}

const Command* find_command(const char* name) {
  for (const Command& c : commands())
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

}  // namespace

namespace {

int run(int argc, char** argv) {
  int first = 1;
  bool verbose = false;
  while (first < argc && std::strcmp(argv[first], "--verbose") == 0) {
    verbose = true;
    ++first;
  }
  if (first >= argc) return print_help(stderr), 2;
  const char* name = argv[first];
  if (std::strcmp(name, "help") == 0 || std::strcmp(name, "--help") == 0)
    return print_help(stdout);

  const Command* command = find_command(name);
  if (!command) {
    std::fprintf(stderr, "tembrook-cli: unknown command \"%s\" (try tembrook-cli help)\n",
                 printable(name).c_str());
    return 2;
  }
  std::vector<std::string> words(argv + first + 1, argv + argc);
  // Any command may name its data root; it must be known before the lock.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] != "--data-root") continue;
    setenv("TEMBROOK_DATA", words[i + 1].c_str(), 1);
    paths_reset();
    words.erase(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(i) + 2);
    break;
  }

  // Only a command that writes into the data root owns it; one that reads
  // may run beside a rehearsal.
  InstanceLock lock;
  const bool writes = command_writes_data_root(*command);
  if (writes && !lock.acquire()) {
    std::fprintf(stderr, "%s\n", printable(lock.message()).c_str());
    return 1;
  }
  log_set_verbose(verbose);
  if (!engine_init(writes)) {
    std::fprintf(stderr, "%s\n", INIT_FAILED);
    return 1;
  }
  // A take cut off by a crash, a kill or a power cut is found at the next
  // start, whatever the command: recovered, or removed when it holds
  // nothing. A reader does it only while no other Tembrook owns the data
  // root (one that does has done it at its own start).
  if (writes) {
    std::fputs(printable(recover_takes_at_start()).c_str(), stderr);
  } else if (cut_off_takes_pending() && lock.acquire()) {
    std::fputs(printable(recover_takes_at_start()).c_str(), stderr);
    lock.release();
  }
  try {
    return command->run(words);
  } catch (const Stop& stop) {
    std::fprintf(stderr, "%s\n", stop.what());
    return 1;
  }
}

}  // namespace

// Nothing escapes: whatever a command did not foresee is reported as an
// error with status 1, never an abort.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tembrook-cli: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tembrook-cli: unexpected error: %s\n", printable(e.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "tembrook-cli: unexpected error\n");
  }
  return 1;
}
