// Players and pieces: the player list ("player" in the data root), the
// current player's set-up, the installed pieces under "scores", and the
// last choice in "player_state.dat".
//
// The dialogs and the command line share these rules; the texts they show
// are the constants below.
#pragma once

#include <string>
#include <vector>

constexpr int MAX_PLAYERS = 100;
constexpr int PLAYER_TEXT = 24;  // characters of a name or an instrument

struct PLAYER {
  std::string name;
  std::string instrument;
};

// The current selection: who plays what.
struct SELECTION {
  std::string player;      // "" before a player is chosen
  std::string instrument;  // the player's, once initialised
  std::string tag;         // the piece's score tag; "" before a piece
  std::string title;
};

// The list as last read, sorted by name (bytes compared, so "anna" and
// "Anna" differ).
const std::vector<PLAYER>& player_list();
SELECTION& selection();
// Back to no list, no pieces found and nothing chosen.
void forget_players();

constexpr const char* NO_PLAYER_NAME = "Please enter player name";
constexpr const char* DUPLICATE_PLAYER = "Cannot have duplicate player names";
constexpr const char* NO_INSTRUMENT = "Please select instrument";
constexpr const char* NO_PLAYER_SELECTED = "Please select player";
constexpr const char* PLAYER_INIT_FAILED = "Couldn't initialize player";
constexpr const char* PLAYER_LIST_UNWRITABLE =
    "Couldn't write player list.  Perhaps user doesn't have write permission for ";
constexpr const char* PLAYER_NAME_NOT_PLAIN =
    "A player name cannot contain \",\" or \"/\", nor be \".\" or \"..\"";
constexpr const char* PLAYER_LIST_FULL = "out of room in player list";
constexpr const char* CHOOSE_PLAYER_FIRST = "Please choose player before selecting score";
constexpr const char* NO_OGG_DATA = "Couldn't find Ogg Vorbis data";
constexpr const char* SCORE_UNREADABLE = "Couldn't read score";

// The "player" file into player_list(); a missing file is an empty list.
// False (the list emptied, player_list_failure() saying why, with the
// file) when it is there but cannot be read, is empty, is not text, or
// holds no player line.
bool read_player_list();
const std::string& player_list_failure();
// False when the file cannot be written; an old file is then left whole.
bool write_player_list();

// Inserts in name order; false, after "out of room in player list", when
// the list already holds MAX_PLAYERS.
bool add_player(const std::string& name, const std::string& instrument);

// The name `typed` is kept as: cut to 24 bytes (PLAYER_TEXT), never inside
// a character of more than one byte. The dialog shows it before Add when it
// is not what was typed.
std::string stored_player_name(const std::string& typed);
// "" when `typed` is kept as typed; else the note that says how it is kept.
std::string player_name_note(const std::string& typed);

// The player dialog's "Add": cuts the name to 24 characters, refuses an
// empty, duplicate or unplain name and a missing instrument, adds and
// writes the list. Returns "" on success, else the message to show (a
// write failure's message ends with the data root).
std::string add_player_checked(const std::string& typed_name, const std::string& instrument);

// The instrument `player` plays by the list; "" when the list does not
// name the player.
std::string listed_instrument(const std::string& player);

// Selects `name` as the player: reads the list, makes the player's folders,
// selects their instrument's listening models. 1, or 0 (logged, and no
// player selected) on failure.
int init_player(const std::string& name);

struct PIECE {
  std::string title;
  std::string tag;
};
// Rebuilt by find_pieces(): the pieces of the data root's "scores", in
// title order (pieces of one title in tag order).
const std::vector<PIECE>& piece_list();
void find_pieces();

// The title of the piece with `tag` in piece_list(); "" (logged) when none.
std::string title_of(const std::string& tag);

// Whether `player` has a take of the piece (a "<tag>...raw" in the player's
// piece folder): the piece dialog shows those pieces on silver.
bool player_has_takes(const std::string& player, const std::string& tag);

// The piece of `selection().tag`: its ".ogg" decoded into its ".raw". 1 or 0;
// on 0, `why` (when given) names the file and what is wrong.
int decompress_orchestra(std::string* why = nullptr);
// Whether the piece of `tag` has its decoded ".raw".
bool piece_has_raw(const std::string& tag);
// The piece has an orchestra recording to decode (its ".ogg"): one
// imported without an orchestra has neither.
bool piece_has_ogg(const std::string& tag);

// The current piece's orchestra recording (".raw") is there, not empty:
// live mode needs it.
bool orchestra_present();
// The current piece's solo part as a PDF: in its folder, else in the data
// root's or the installation's "pdf/"; "" when there is none.
std::string solo_part_pdf();

// The piece the next load_selected_piece() loads, by its score tag.
void choose_piece(const std::string& tag);

// The piece of `selection().tag` for `selection().player`, as the piece dialog
// and "Recall Last" load it: the title from the piece list, the whole
// load, the whole piece as the range. 1, or 0 with the reason logged and,
// when `why` is given, there: which file and what is wrong with it.
int load_selected_piece(std::string* why = nullptr);
// What follows a successful load outside the window: "player_state.dat".
bool finish_piece_load_files();

// "player_state.dat" from the selection and the take's range.
bool save_player_state();
// The last player and tag from "player_state.dat", and the title from the
// piece's ".nam" ("" when it does not open). False when there is none.
bool read_last_choice(std::string* player, std::string* tag, std::string* title);
