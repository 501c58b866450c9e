// Piece folders for loader tests: the hand-made fixtures, copies of them
// to change one file in, and generated pieces of any size.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/stop.h"
#include "tests/support/test_support.h"

// The piece path (folder + tag) of a fixture under tests/fixtures/pieces.
inline std::string fixture_piece(const std::string& tag) {
  return std::string(TEMBROOK_FIXTURES) + "/pieces/" + tag + "/" + tag;
}

// Copies a fixture into `dir`/TAG/ and returns the copy's piece path.
inline std::string copy_piece(const std::string& tag, const TempDir& dir) {
  namespace fs = std::filesystem;
  fs::path target = fs::path(dir.path()) / tag;
  fs::create_directories(target);
  fs::copy(fs::path(TEMBROOK_FIXTURES) / "pieces" / tag, target, fs::copy_options::recursive);
  return (target / tag).string();
}

// A piece in 4/4 at 1/4 = 120 (2 s per whole note) with `solo_notes`
// solo notes and `accomp_notes` accompaniment notes, each an eighth long
// and following the one before, so that every note adds one onset.
inline std::string generate_piece(const TempDir& dir, const std::string& tag, int solo_notes,
                                  int accomp_notes, int step_den = 8) {
  std::filesystem::create_directories(dir.path() + tag);
  std::string stem = dir.path() + tag + "/" + tag;
  int longest = std::max(solo_notes, accomp_notes) + 1;
  int measures = (longest + step_den - 1) / step_den + 1;
  std::string bar;
  for (int m = 1; m <= measures; ++m) bar += std::to_string(m) + " 4/4\n";
  write_text(stem + ".bar", bar);
  write_text(stem + ".tch", "0/1\t1/4 = 120\n");
  auto events = [&](int count, int pitch_base) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 40);
    for (int i = 0; i < count; ++i) {
      int pitch = pitch_base + i % 12;
      std::string on = std::to_string(i) + "/" + std::to_string(step_den);
      std::string off = std::to_string(i + 1) + "/" + std::to_string(step_den);
      text += "e " + on + " 90 " + std::to_string(pitch) + " 80\n";
      text += "e " + off + " 80 " + std::to_string(pitch) + " 0\n";
    }
    return text;
  };
  write_text(stem + ".solo", events(solo_notes, 60));
  write_text(stem + ".acc", events(accomp_notes, 36));
  return stem;
}
