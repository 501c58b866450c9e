/*
 * Gives tests scratch folders, environment pointed at them, whole-file text I/O, captured runs of
 * the command-line tool or a shell, a chorale fixture import and the message of a thrown Stop.
 * TempDataRoot owns two TempDirs and points the data variables at them for its lifetime.
 * install_rendered_take runs the CLI inside whatever data root the environment names.
 */
#include "tests/support/test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/paths.h"
#include "engine/core/stop.h"

#include <gtest/gtest.h>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tembrook-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place and creates the folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // The trailing slash lets file() join a name by plain concatenation.
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

TempDataRoot::TempDataRoot() {
  // Both TempDir members are built before this body runs, so the folders exist when named.
  setenv("TEMBROOK_DATA", root_.path().c_str(), 1);
  setenv("TEMBROOK_INSTALL", install_.path().c_str(), 1);
  paths_reset();
}

TempDataRoot::~TempDataRoot() {
  // The variables are removed, not set back to any earlier values.
  unsetenv("TEMBROOK_DATA");
  unsetenv("TEMBROOK_INSTALL");
  paths_reset();
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

CliRun run_cli(const std::string& args) { return run_shell(std::string(TEMBROOK_CLI) + " " + args); }

CliRun run_shell(const std::string& line) {
  // The braces make 2>&1 cover every command in the line.
  std::string command = "{ " + line + "; } 2>&1";
  CliRun run{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) run.out.append(buf, n);
  int status = pclose(p);
  // A death by signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void install_rendered_take(const std::string& root) {
  const std::filesystem::path rendered = std::filesystem::path(TEMBROOK_FIXTURES) / "rendered";
  std::filesystem::create_directories(root + "scores/chorale");
  for (const auto& f : std::filesystem::directory_iterator(rendered))
    if (f.path().filename().string().rfind("chorale.", 0) == 0)
      std::filesystem::copy_file(f.path(), root + "scores/chorale/" + f.path().filename().string());
  CliRun run = run_cli("import-take chorale " + (rendered / "solo.flac").string() + " --truth " +
                       (rendered / "solo-truth.tsv").string() + " --truth-column audio_sec");
  // A fatal assertion returns only from this helper; callers continue unless they check for
  // failure.
  ASSERT_EQ(run.status, 0) << run.out;
}

std::string stop_message(const std::function<void()>& call) {
  try {
    call();
  } catch (const Stop& stop) {
    return stop.what();
  }
  return "";
}
