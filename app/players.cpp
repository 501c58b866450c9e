/*
 * Keeps the player list, the pieces found in the data root's scores folder and the current
 * selection in one file-local PLAYERS value that the functions here read and change. The list is
 * read from a "name, instrument," text file and checked strictly, so an unreadable or damaged file
 * is never taken for an empty one. It is kept sorted by name and written back through AtomicFile.
 * Pieces are the folders whose .nam file opens. A chosen tag is loaded through load_piece with
 * every stage, and the choice is saved and read back as player state. title_of only sees what
 * find_pieces last found.
 */
#include "app/players.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/piece_load.h"
#include "app/settings_files.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/audio/ogg_decode.h"
#include "engine/listening/player_models.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_state.h"

namespace {

// What the player list and the score folder held when last read, and the
// choice made from them.
struct PLAYERS {
  // Sorted by name after each read and each add.
  std::vector<PLAYER> list;
  // Why the last read failed; it is "" after a good read or when the file is missing.
  std::string list_failure;
  // Refilled by each find_pieces call.
  std::vector<PIECE> pieces;
  SELECTION selection;
};
// The single shared state; forget_players resets all of it at once.
PLAYERS players;

// Lets unique_ptr close a FILE when the File goes out of scope.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The longest player line read, in bytes; longer lines are cut to this.
constexpr int PLAYER_LINE = 100;
// The size of a title buffer; first_line is given one less.
constexpr int TITLE_TEXT = 500;

std::string player_file() { return data_root() + "player"; }
std::string scores_dir() { return data_root() + "scores/"; }
std::string piece_stem(const std::string& tag) { return scores_dir() + tag + "/" + tag; }

// The first line of a file without its line end, at most `limit` bytes.
bool first_line(const std::string& path, int limit, std::string* line) {
  // Returns false only when the file cannot be opened.
  File f(open_to_read(path.c_str(), "r"));
  if (!f) return false;
  std::vector<char> buf(limit + 1, '\0');
  // An empty file or a read error gives an empty line and still returns true.
  if (!std::fgets(buf.data(), limit + 1, f.get())) buf[0] = '\0';
  line->assign(buf.data());
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  return true;
}

// One line of the list: the name up to the first ",", then from the next
// letter the instrument up to the next ",".
bool parse_player_line(const char* line, PLAYER* out) {
  // A line with no comma, or one that starts with a comma, holds no player.
  const char* comma = std::strchr(line, ',');
  if (!comma || comma == line) return false;
  out->name.assign(line, comma);
  // Non-letters after the comma are skipped, so "Ann,  cello," gives the name "Ann" and the
  // instrument "cello".
  const char* p = comma + 1;
  while (*p && !std::isalpha(static_cast<unsigned char>(*p))) ++p;
  const char* end = std::strchr(p, ',');
  // Without a second comma, the instrument runs to the line end.
  if (!end) end = p + std::strcspn(p, "\r\n");
  out->instrument.assign(p, end);
  return true;
}

bool player_name_is_plain(const std::string& name) {
  // A comma would split the name when the list is read back, and a line break would start a new
  // line.
  return is_safe_name(name) && name.find(',') == std::string::npos &&
         name.find_first_of("\n\r") == std::string::npos;
}

}  // namespace

const std::vector<PLAYER>& player_list() { return players.list; }
SELECTION& selection() { return players.selection; }
const std::vector<PIECE>& piece_list() { return players.pieces; }
void forget_players() { players = PLAYERS{}; }
const std::string& player_list_failure() { return players.list_failure; }

bool read_player_list() {
  players.list.clear();
  players.list_failure.clear();
  const std::string path = player_file();
  File f(open_to_read(path));
  if (!f) {
    // A missing list is not a failure: the list stays empty, ready for adding the first player.
    if (read_failed_as_missing()) {
      log_line("couldn't find %s", path.c_str());
      return true;
    }
    players.list_failure = cannot_read(path);
    log_line("%s", players.list_failure.c_str());
    return false;
  }
  // Room for PLAYER_LINE bytes, the newline and the NUL.
  char line[PLAYER_LINE + 2];
  bool text = false, nul = false;
  // At most MAX_PLAYERS lines are read, counting lines that hold no player.
  for (int lines = 0; lines < MAX_PLAYERS && std::fgets(line, sizeof line, f.get()); ++lines) {
    text = true;
    // fgets stopped short of a line end and of the end of the file: a NUL.
    nul = nul || (!std::strchr(line, '\n') && !std::feof(f.get()) && std::strlen(line) < sizeof line - 1);
    // A line longer than the limit is read as the limit; drop the rest.
    if (!std::strchr(line, '\n')) {
      int c;
      while ((c = std::fgetc(f.get())) != EOF && c != '\n') {
      }
    }
    PLAYER p;
    // Lines that don't parse are skipped without failing the read.
    if (parse_player_line(line, &p)) players.list.push_back(p);
  }
  // Read failure is not emptiness: a list that cannot be read, or holds no
  // player at all, is never taken for "no players yet" (adding one would
  // then write it over the others).
  if (std::ferror(f.get())) players.list_failure = "couldn't read " + path + ": " + std::strerror(errno);
  else if (nul) players.list_failure = path + " is not a player list (it holds a NUL byte)";
  // Tembrook never writes an empty list: an empty file was emptied.
  else if (!text) players.list_failure = path + " is empty";
  else if (players.list.empty()) players.list_failure = path + " holds no \"name, instrument,\" line";
  // Any failure empties the list, so a later write cannot replace the file with part of it.
  if (!players.list_failure.empty()) {
    log_line("%s", players.list_failure.c_str());
    players.list.clear();
    return false;
  }
  // The file is kept sorted; a hand-edited one is sorted here.
  std::stable_sort(players.list.begin(), players.list.end(),
                   [](const PLAYER& a, const PLAYER& b) { return a.name < b.name; });
  return true;
}

// Each player is written as "name, instrument,", which parse_player_line reads back; only commit's
// result counts as success.
bool write_player_list() {
  AtomicFile out;
  if (!out.open(player_file())) return false;
  for (const PLAYER& p : players.list)
    std::fprintf(out.file(), "%s, %s,\n", p.name.c_str(), p.instrument.c_str());
  return out.commit();
}

bool add_player(const std::string& name, const std::string& instrument) {
  // A full list is refused and logged with PLAYER_LIST_FULL.
  if (static_cast<int>(players.list.size()) >= MAX_PLAYERS) {
    log_line("%s", PLAYER_LIST_FULL);
    return false;
  }
  // Inserting after any equal name keeps the list sorted; duplicates are not checked here.
  auto at = std::upper_bound(players.list.begin(), players.list.end(), name,
                             [](const std::string& n, const PLAYER& p) { return n < p.name; });
  players.list.insert(at, PLAYER{name, instrument});
  return true;
}

std::string stored_player_name(const std::string& typed) {
  // PLAYER_TEXT counts bytes, not characters.
  if (typed.size() <= PLAYER_TEXT) return typed;
  size_t cut = PLAYER_TEXT;
  // Back to the first byte of a character: UTF-8 continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(typed[cut]) & 0xC0) == 0x80) --cut;
  return typed.substr(0, cut);
}

std::string player_name_note(const std::string& typed) {
  const std::string kept = stored_player_name(typed);
  // Empty when the name is kept whole.
  if (kept == typed) return "";
  return "A name keeps at most 24 characters (an accented letter counts as two): this one is added as \"" +
         kept + "\"";
}

// Returns "" on success and a message otherwise. The checks run in this order, so the name is
// judged before the file is reread.
std::string add_player_checked(const std::string& typed_name, const std::string& instrument) {
  const std::string name = stored_player_name(typed_name);
  if (name.empty()) return NO_PLAYER_NAME;
  if (!player_name_is_plain(name)) return PLAYER_NAME_NOT_PLAIN;
  // The dialog's list is the file's; another program may have added since.
  if (!read_player_list()) return players.list_failure + "; the list is left as it is";
  for (const PLAYER& p : players.list)
    if (p.name == name) return DUPLICATE_PLAYER;
  if (instrument.empty()) return NO_INSTRUMENT;
  if (!add_player(name, instrument.substr(0, PLAYER_TEXT))) return PLAYER_LIST_FULL;
  // The message ends with the data root, so the user sees where writing failed.
  if (!write_player_list()) return std::string(PLAYER_LIST_UNWRITABLE) + data_root();
  return "";
}

namespace {

// Returns 1 when the player is listed and their listening models load, creating the data root and
// the player's audio folder on the way.
int prepare_player(const std::string& name) {
  if (!read_player_list()) return 0;
  if (!player_name_is_plain(name)) {
    log_line("coulnd't match player %s", name.c_str());
    return 0;
  }
  if (!make_folders(data_root()) || !make_folders(data_root() + "audio/" + name)) return 0;
  auto found = std::find_if(players.list.begin(), players.list.end(),
                            [&](const PLAYER& p) { return p.name == name; });
  if (found == players.list.end()) {
    log_line("coulnd't match player %s", name.c_str());
    return 0;
  }
  // The selected instrument is the one in the list.
  players.selection.instrument = found->instrument;
  if (!use_player_listening_models(name, found->instrument)) return 0;
  return 1;
}

}  // namespace

// The name stays selected only when preparing succeeds.
int init_player(const std::string& name) {
  players.selection.player = name;
  if (prepare_player(name)) return 1;
  players.selection.player.clear();
  return 0;
}

// Rereads the list on each call; returns "" when the list is unreadable or the player is not in
// it.
std::string listed_instrument(const std::string& player) {
  if (!read_player_list()) return "";
  for (const PLAYER& p : players.list)
    if (p.name == player) return p.instrument;
  return "";
}

void find_pieces() {
  players.pieces.clear();
  // A scores folder that cannot be opened leaves the list empty.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(scores_dir().c_str()), closedir);
  while (dir) {
    const dirent* entry = readdir(dir.get());
    if (!entry) break;
    const std::string tag = entry->d_name;
    // Unsafe names and hidden ones, such as . and .. and the import's temporary folders, are
    // skipped.
    if (!is_safe_name(tag) || tag[0] == '.') continue;
    std::string title;
    // A folder counts as a piece only when its .nam opens, and its first line is the title.
    if (!first_line(piece_stem(tag) + ".nam", TITLE_TEXT - 1, &title)) continue;
    log_line("found %s", tag.c_str());
    players.pieces.push_back(PIECE{title, tag});
  }
  // Sorted by title, with equal titles ordered by tag.
  std::sort(players.pieces.begin(), players.pieces.end(), [](const PIECE& a, const PIECE& b) {
    return a.title != b.title ? a.title < b.title : a.tag < b.tag;
  });
  if (players.pieces.empty()) log_line("no pieces found in score directory");
}

// Looks only in the list find_pieces last made, and returns "" when the tag is not there.
std::string title_of(const std::string& tag) {
  for (const PIECE& p : players.pieces)
    if (p.tag == tag) return p.title;
  log_line("couldn't  match scoretag %s in set_title", tag.c_str());
  return "";
}

bool player_has_takes(const std::string& player, const std::string& tag) {
  if (!is_safe_name(player) || !is_safe_name(tag)) return false;
  const std::string folder = data_root() + "audio/" + player + "/" + tag + "/";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  while (dir) {
    const dirent* entry = readdir(dir.get());
    if (!entry) break;
    const std::string name = entry->d_name;
    // A take is a name that starts with the tag, ends in "raw" and is more than three bytes longer
    // than the tag; for tag "etude", "etude-1.raw" counts.
    if (name.size() > tag.size() + 3 && name.compare(0, tag.size(), tag) == 0 &&
        name.compare(name.size() - 3, 3, "raw") == 0)
      return true;
  }
  return false;
}

bool piece_has_raw(const std::string& tag) {
  return is_safe_name(tag) && is_file(piece_stem(tag) + ".raw");
}

bool piece_has_ogg(const std::string& tag) {
  return is_safe_name(tag) && is_file(piece_stem(tag) + ".ogg");
}

// Unlike piece_has_raw, this uses the selected tag and requires a regular .raw file holding at
// least one byte.
bool orchestra_present() {
  const std::string& tag = players.selection.tag;
  struct stat st;
  return is_safe_name(tag) && ::stat((piece_stem(tag) + ".raw").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_size > 0;
}

std::string solo_part_pdf() {
  const std::string& tag = players.selection.tag;
  if (!is_safe_name(tag)) return "";
  // Searched in order: the piece folder, the data root's pdf folder, then the installed data's pdf
  // folder.
  for (const std::string& path : {piece_stem(tag) + ".pdf", data_root() + "pdf/" + tag + ".pdf",
                                  install_data_dir() + "pdf/" + tag + ".pdf"})
    if (is_file(path)) return path;
  return "";
}

// Returns 1 only when decode_orchestra succeeds on the selected piece's stem.
int decompress_orchestra(std::string* why) {
  if (!is_safe_name(players.selection.tag)) return 0;
  return decode_orchestra(piece_stem(players.selection.tag), why) ? 1 : 0;
}

void choose_piece(const std::string& tag) { players.selection.tag = tag; }

int load_selected_piece(std::string* why) {
  std::string unused;
  // why may be null, and messages then go to a local string.
  std::string& failure = why ? *why : unused;
  failure.clear();
  // The piece list is refreshed so the title reflects the folder as it is now.
  find_pieces();
  const std::string& tag = players.selection.tag;
  if (!is_safe_name(tag)) return 0;
  players.selection.title = title_of(tag);
  const std::string stem = piece_stem(tag);
  // An empty title means the tag was not found as a piece, or its .nam first line is empty.
  if (players.selection.title.empty()) {
    failure = std::string(SCORE_UNREADABLE) + ": " + stem + ".nam gives the piece no title";
    return 0;
  }
  take_reset();
  // Either orchestra format will do, though the message names only .raw.
  if (!is_file(stem + ".raw") && !is_file(stem + ".voc")) {
    log_line("neither audio format present");
    failure = std::string(SCORE_UNREADABLE) + ": " + stem + ".raw, the orchestra recording, is " +
              (path_exists(stem + ".raw") ? "not a regular file" : "missing");
    return 0;
  }
  PIECE_LOAD request;
  request.folder = scores_dir() + tag + "/";
  request.tag = tag;
  request.player = players.selection.player;
  request.instrument = players.selection.instrument;
  // Every stage is requested: listening, prediction and the orchestra.
  request.listening = request.prediction = request.orchestra = true;
  if (!load_piece(request, &failure)) {
    log_line("%s", failure.c_str());
    return 0;
  }
  // A piece without solo notes has no range to perform.
  if (score.num_solo == 0) {
    failure = std::string(SCORE_UNREADABLE) + ": " + stem + ".solo holds no note";
    return 0;
  }
  // The performance range runs from the first solo note to the last.
  set_performance_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
  return 1;
}

// Completing a load saves the chosen player, the piece and the take range.
bool finish_piece_load_files() { return save_player_state(); }

bool save_player_state() {
  const SELECTION& chosen = players.selection;
  return write_player_state(chosen.player, chosen.tag, take.range.start, take.range.end);
}

// Returns false only when no state could be read. The title stays empty when the tag is unsafe or
// its .nam cannot be opened.
bool read_last_choice(std::string* player, std::string* tag, std::string* title) {
  if (!read_player_state(player, tag)) return false;
  title->clear();
  if (is_safe_name(*tag)) first_line(piece_stem(*tag) + ".nam", TITLE_TEXT - 1, title);
  return true;
}
