// tembrook-cli: the engine's command line.
//
//   tembrook-cli [--verbose] [--data-root DIR] COMMAND [ARGS...]
//
// --verbose and --data-root may stand anywhere on the line. Reads the data
// root from --data-root, else $TEMBROOK_DATA (or the XDG default). A stop
// of the engine, or anything else unforeseen, prints its message on
// standard error and exits 1; a line the command cannot read exits 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/engine_init.h"
#include "app/piece_load.h"
#include "app/settings_files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/printable.h"
#include "engine/core/stop.h"
#include "engine/takes/api.h"
#include "tools/cli/commands.h"

namespace {

constexpr const char* GENERAL_USAGE = "usage: tembrook-cli [--verbose] [--data-root DIR] COMMAND [ARGS...]\n";

int print_help(FILE* out) {
  std::fprintf(out, "%s", GENERAL_USAGE);
  std::fprintf(out, "       tembrook-cli help COMMAND   (or COMMAND -h): its usage, its options and an example\n");
  std::fprintf(out, "       tembrook-cli --version\n\n");
  std::fprintf(out, "commands:\n");
  for (const Command& c : commands()) std::fprintf(out, "  %-16s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\n--data-root DIR works on another data root (default $TEMBROOK_DATA, else\n"
               "~/.local/share/Tembrook); --verbose copies the log to standard error.\n");
  return 0;
}

int unknown_command(const std::string& name) {
  std::fprintf(stderr, "tembrook-cli: unknown command \"%s\" (tembrook-cli help lists them)\n",
               printable(name).c_str());
  return 2;
}

bool asks_for_help(const std::string& word) { return word == "-h" || word == "--help"; }

// The options any command takes, wherever they stand; the other words in
// order. False after saying why.
struct LINE {
  bool verbose = false;
  std::vector<std::string> words;
};

bool read_line(int argc, char** argv, LINE* line) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--verbose") {
      line->verbose = true;
    } else if (word == "--data-root" || word.rfind("--data-root=", 0) == 0) {
      std::string root;
      if (word.size() > 11) {
        root = word.substr(12);
      } else if (i + 1 < argc) {
        root = argv[++i];
      }
      if (root.empty()) {
        std::fprintf(stderr, "tembrook-cli: --data-root needs a folder\n%s", GENERAL_USAGE);
        return false;
      }
      // Known before the command runs: the lock and the log live there.
      setenv("TEMBROOK_DATA", root.c_str(), 1);
      paths_reset();
    } else {
      line->words.push_back(word);
    }
  }
  return true;
}

int run(int argc, char** argv) {
  LINE line;
  if (!read_line(argc, argv, &line)) return 2;
  if (line.words.empty()) return print_help(stderr), 2;
  const std::string name = line.words[0];
  std::vector<std::string> words(line.words.begin() + 1, line.words.end());
  if (name == "--version" || name == "version") {
    std::printf("tembrook-cli %s\n", TEMBROOK_VERSION);
    return 0;
  }
  if (name == "help" || asks_for_help(name)) {
    if (words.empty()) return print_help(stdout);
    const Command* command = find_command(words[0]);
    if (!command) return unknown_command(words[0]);
    return print_command_help(stdout, *command);
  }

  const Command* command = find_command(name);
  if (!command) return unknown_command(name);
  for (const std::string& word : words)
    if (asks_for_help(word)) return print_command_help(stdout, *command);

  // Only a command that writes into the data root owns it; one that reads
  // may run beside a rehearsal.
  InstanceLock lock;
  const bool writes = command_writes_data_root(*command);
  if (writes && !lock.acquire()) {
    std::fprintf(stderr, "%s\n", printable(lock.message()).c_str());
    return 1;
  }
  log_set_verbose(line.verbose);
  if (!engine_init(writes)) {
    std::fprintf(stderr, "%s\n", printable(engine_init_failure()).c_str());
    return 1;
  }
  // Settings that could not be read are the defaults: the player is told.
  if (!mix_settings_problem().empty())
    std::fprintf(stderr, "%s\n", printable(mix_settings_problem()).c_str());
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
  int status = 1;
  try {
    status = command->run(words);
  } catch (const Stop& stop) {
    std::fprintf(stderr, "%s\n", stop.what());
  }
  // A file the piece's load did without is named after the command's own
  // words, where the musician reads last.
  if (!piece_load_warning().empty())
    std::fprintf(stderr, "warning: %s\n", printable(piece_load_warning()).c_str());
  return status;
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
