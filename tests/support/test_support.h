// A temporary folder for a test, removed with everything in it afterwards.
#pragma once

#include <functional>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }  // ends with "/"
  std::string file(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Points the data root ($TEMBROOK_DATA) and the installation data
// ($TEMBROOK_INSTALL) at temporary folders for the life of the object.
class TempDataRoot {
 public:
  TempDataRoot();
  ~TempDataRoot();
  const std::string& root() const { return root_.path(); }
  const std::string& install() const { return install_.path(); }

 private:
  TempDir root_;
  TempDir install_;
};

// Writes `text` to `path` whole.
void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);

// Runs tembrook-cli with `args` (shell words) in the current environment;
// standard error joins standard output.
struct CliRun {
  int status;  // the exit status, or -1 when it did not exit normally
  std::string out;
};
CliRun run_cli(const std::string& args);
// Runs a shell command line (sh -c) the same way.
CliRun run_shell(const std::string& line);

// The rendered chorale of tests/fixtures/rendered installed in the data root
// as piece "chorale" with one take, chorale.000, and its true onsets. Fails
// the calling test when the import fails.
void install_rendered_take(const std::string& root);

// The message of the Stop that `call` throws; "" when it returns normally.
std::string stop_message(const std::function<void()>& call);
