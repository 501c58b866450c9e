// The arrow check: every include and every link of the product's code
// against the table of arrows.txt, so that no library reaches above itself,
// no cycle appears, and nothing outside a library includes what it keeps
// to itself (a library with an api.h shows others only that header and the
// headers it includes).
#pragma once

#include <string>
#include <vector>

// The source tree at `root` checked; one line per fault ("path:line: ..."),
// none when the tree keeps the arrows.
std::vector<std::string> check_arrows(const std::string& root);
