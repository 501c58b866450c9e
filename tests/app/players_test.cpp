/*
 * Tests the player list, the piece list, orchestra decoding, the saved last choice and the command
 * line, each against its own TempDataRoot. The player list is global state: add_player_checked and
 * add_player change it in memory, add_player_checked and write_player_list write the "player"
 * file, and read_player_list loads the file again. Tests that add players call forget_players
 * first so nothing is carried over from an earlier test. Pieces are found as
 * scores/<tag>/<tag>.nam, whose first line is the title.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/players.h"
#include "app/settings_files.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/takes/take_state.h"
#include "tests/support/test_support.h"

namespace {

// Fixture folder path, taken from the TEMBROOK_FIXTURES macro given at build time.
const std::string FIXTURES = TEMBROOK_FIXTURES;

// Writes only the title file; a second line is added so the tests show that only the first line
// becomes the title.
void make_piece(const std::string& root, const std::string& tag, const std::string& title) {
  make_folders(root + "scores/" + tag);
  write_text(root + "scores/" + tag + "/" + tag + ".nam", title + "\nsecond line\n");
}

}  // namespace

TEST(Players, AddRulesAndTheListFile) {
  TempDataRoot data;
  // The list is global, so it is emptied before the add rules are checked.
  forget_players();
  // add_player_checked returns "" when it adds the player, and otherwise one of the message
  // constants.
  EXPECT_EQ(add_player_checked("", "violin"), NO_PLAYER_NAME);
  EXPECT_EQ(add_player_checked("Anna Maria", "violin"), "");
  EXPECT_EQ(add_player_checked("Anna Maria", "cello"), DUPLICATE_PLAYER);
  // Another letter case is another name.
  EXPECT_EQ(add_player_checked("anna maria", "cello"), "");
  // An empty instrument is refused even though the name is new.
  EXPECT_EQ(add_player_checked("Bert", ""), NO_INSTRUMENT);
  for (const char* unplain : {"a,b", "..", "x/y"})
    EXPECT_EQ(add_player_checked(unplain, "flute"), PLAYER_NAME_NOT_PLAIN) << unplain;
  // This name is 25 characters long, so it is stored cut to 24.
  EXPECT_EQ(add_player_checked("Carl Philipp Emanuel Bach", "flute"), "");  // 25 characters

  // Sorted by bytes, names cut to 24, one "name, instrument," line each.
  EXPECT_EQ(read_text(data.root() + "player"),
            "Anna Maria, violin,\nCarl Philipp Emanuel Bac, flute,\nanna maria, cello,\n");
  // Reading the written file back shows that the cut name is what persists.
  ASSERT_TRUE(read_player_list());
  ASSERT_EQ(player_list().size(), 3u);
  EXPECT_EQ(player_list()[1].name, "Carl Philipp Emanuel Bac");
  EXPECT_EQ(player_list()[1].instrument, "flute");

  // The dialog says how a name too long is kept before it is added; a cut
  // never splits a letter of two bytes.
  const struct {
    std::string typed, kept;
  } names[] = {
      {"Anna Maria", "Anna Maria"},
      {"Carl Philipp Emanuel Bach", "Carl Philipp Emanuel Bac"},
      {std::string(23, 'a') + "\xc3\xa9", std::string(23, 'a')},
      {std::string(22, 'a') + "\xc3\xa9", std::string(22, 'a') + "\xc3\xa9"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(stored_player_name(n.typed), n.kept) << n.typed;
    const std::string note = player_name_note(n.typed);
    // The note is empty only when the typed name is kept unchanged.
    if (n.kept == n.typed) EXPECT_EQ(note, "") << n.typed;
    else EXPECT_NE(note.find("added as \"" + n.kept + "\""), std::string::npos) << note;
  }
}

TEST(Players, TheHundredAndFirstIsNotAdded) {
  TempDataRoot data;
  forget_players();
  // The unchecked add_player fills the list to MAX_PLAYERS; "p" plus a four-digit number keeps
  // each name distinct.
  for (int i = 0; i < MAX_PLAYERS; ++i) ASSERT_TRUE(add_player("p" + std::to_string(1000 + i), "oboe"));
  // The full list is written first, so that reading it back after the refusal shows the file did
  // not grow.
  ASSERT_TRUE(write_player_list());
  log_capture_begin();
  // The refusal returns a message and also logs it.
  EXPECT_EQ(add_player_checked("zz", "oboe"), PLAYER_LIST_FULL);
  EXPECT_NE(std::string(log_capture_text()).find("out of room in player list"), std::string::npos);
  log_capture_end();
  ASSERT_TRUE(read_player_list());
  EXPECT_EQ(player_list().size(), size_t(MAX_PLAYERS));
}

// The reader sorts names on load, trims spaces after the comma, accepts a missing trailing comma
// and drops the 150-character line, so four lines give three players.
TEST(Players, ReadsAHandWrittenListLeniently) {
  TempDataRoot data;
  // Unsorted, no space after the comma, a missing trailing comma, an overlong line.
  write_text(data.root() + "player",
             "zoe,  viola,\nadam,cello\n" + std::string(150, 'x') + ", flute,\nbeth, horn,\n");
  ASSERT_TRUE(read_player_list());
  ASSERT_EQ(player_list().size(), 3u);
  EXPECT_EQ(player_list()[0].name, "adam");
  EXPECT_EQ(player_list()[0].instrument, "cello");
  EXPECT_EQ(player_list()[1].name, "beth");
  EXPECT_EQ(player_list()[2].instrument, "viola");
}

// init_player returns 0 when the "player" file is missing or holds no matching name, and 1 on a
// match.
TEST(Players, InitPlayerNeedsTheListAndTheName) {
  TempDataRoot data;
  forget_players();
  log_capture_begin();
  EXPECT_EQ(init_player("Nadia"), 0);  // no "player" file yet
  EXPECT_NE(std::string(log_capture_text()).find("couldn't find"), std::string::npos);
  write_text(data.root() + "player", "Other, violin,\n");
  EXPECT_EQ(init_player("Nadia"), 0);
  // A failed match leaves the selection's player unset.
  EXPECT_EQ(selection().player, "");  // no player half chosen
  EXPECT_NE(std::string(log_capture_text()).find("coulnd't match player Nadia"), std::string::npos);
  log_capture_end();

  write_text(data.root() + "player", "Nadia, violin,\n");
  EXPECT_EQ(init_player("Nadia"), 1);
  EXPECT_EQ(selection().player, "Nadia");
  EXPECT_EQ(selection().instrument, "violin");
  // A successful match also creates the player's audio folder.
  EXPECT_TRUE(is_folder(data.root() + "audio/Nadia"));
}

// With no scores, find_pieces leaves the list empty and logs that fact.
TEST(Pieces, ListedByTitleOnlyWithATitleFile) {
  TempDataRoot data;
  log_capture_begin();
  find_pieces();
  EXPECT_TRUE(piece_list().empty());
  EXPECT_NE(std::string(log_capture_text()).find("no pieces found in score directory"),
            std::string::npos);
  log_capture_end();

  make_piece(data.root(), "zz", "Allegro");
  make_piece(data.root(), "aa", "Sonata");
  make_piece(data.root(), "bb", "Allegro");
  // This folder has a ".nam" file, but it is not named after the folder, so the folder is not a
  // piece.
  make_folders(data.root() + "scores/notitle");  // no ".nam": not a piece
  write_text(data.root() + "scores/notitle/other.nam", "Wrong file\n");
  find_pieces();
  ASSERT_EQ(piece_list().size(), 3u);
  // The list is sorted by title and then by tag, so "bb" comes before "zz" and both come before
  // "Sonata".
  EXPECT_EQ(piece_list()[0].tag, "bb");  // equal titles in tag order
  EXPECT_EQ(piece_list()[1].tag, "zz");
  EXPECT_EQ(piece_list()[2].title, "Sonata");
  EXPECT_EQ(title_of("aa"), "Sonata");
  log_capture_begin();
  EXPECT_EQ(title_of("notitle"), "");
  EXPECT_NE(std::string(log_capture_text()).find("couldn't  match scoretag notitle in set_title"),
            std::string::npos);
  log_capture_end();
}

TEST(Pieces, TakesOfAPlayerAreFound) {
  TempDataRoot data;
  make_folders(data.root() + "audio/ann/demo");
  // Only a take recording counts: an empty folder or a ".times" file alone is not a take.
  EXPECT_FALSE(player_has_takes("ann", "demo"));
  write_text(data.root() + "audio/ann/demo/demo.times", "");
  EXPECT_FALSE(player_has_takes("ann", "demo"));
  write_text(data.root() + "audio/ann/demo/demo.003.raw", "");
  EXPECT_TRUE(player_has_takes("ann", "demo"));
  EXPECT_FALSE(player_has_takes("bob", "demo"));
}

TEST(Pieces, TheOrchestraIsDecodedOnce) {
  TempDataRoot data;
  make_piece(data.root(), "tone", "Tone");
  const std::string stem = data.root() + "scores/tone/tone";
  write_text(stem + ".ogg", read_text(FIXTURES + "/audio/tone_1khz.ogg"));
  forget_players();
  selection().tag = "tone";
  ASSERT_FALSE(piece_has_raw("tone"));
  // decompress_orchestra returns 1 when it decodes the ".ogg" into a ".raw".
  ASSERT_EQ(decompress_orchestra(), 1);
  ASSERT_TRUE(piece_has_raw("tone"));
  // 48000 bytes are 24000 two-byte samples.
  EXPECT_EQ(read_text(stem + ".raw").size(), 48000u);  // 0.5 s of 16-bit samples

  // The next load finds the ".raw" and needs no ".ogg".
  std::remove((stem + ".ogg").c_str());
  EXPECT_TRUE(piece_has_raw("tone"));
  // With a ".raw" already present it returns 0 and leaves the file as it was.
  EXPECT_EQ(decompress_orchestra(), 0);
  EXPECT_EQ(read_text(stem + ".raw").size(), 48000u);
}

TEST(Pieces, TheLastChoiceIsRecalledWithItsTitle) {
  TempDataRoot data;
  make_piece(data.root(), "demo", "Bach: Chorale");
  std::string player, tag, title;
  // Before any state is saved, there is no last choice to read.
  EXPECT_FALSE(read_last_choice(&player, &tag, &title));
  selection().player = "Anna Maria von B";
  selection().tag = "demo";
  take.range.start = RAT{1, 4};
  take.range.end = RAT{3, 1};
  ASSERT_TRUE(save_player_state());
  // Player, tag and take range are written one per line, the range as two rationals.
  EXPECT_EQ(read_text(data.root() + "player_state.dat"), "Anna Maria von B\ndemo\n1/4 3/1\n");
  ASSERT_TRUE(read_last_choice(&player, &tag, &title));
  EXPECT_EQ(player, "Anna Maria von B");
  EXPECT_EQ(tag, "demo");
  // The title is not stored; it is looked up from the piece's ".nam" file.
  EXPECT_EQ(title, "Bach: Chorale");
}

TEST(Players, CommandLineAddsAndLists) {
  TempDataRoot data;
  // The installation's "instruments" file lists the allowed instruments; an unknown one fails with
  // status 1 and the allowed ones are printed.
  write_text(data.install() + "instruments", "violin\ncello\n");
  CliRun bad = run_cli("players --add Ida --instrument kazoo");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("violin cello"), std::string::npos) << bad.out;
  CliRun add = run_cli("players --add 'Ida Haendel' --instrument violin");
  EXPECT_EQ(add.status, 0) << add.out;
  CliRun again = run_cli("players --add 'Ida Haendel' --instrument cello");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find(DUPLICATE_PLAYER), std::string::npos);
  CliRun list = run_cli("players");
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("Ida Haendel"), std::string::npos);

  make_piece(data.root(), "b", "Second");
  make_piece(data.root(), "a", "First");
  CliRun pieces = run_cli("pieces");
  EXPECT_EQ(pieces.status, 0);
  // Pieces are printed in title order, so "First" comes first even though its piece was made
  // second.
  EXPECT_LT(pieces.out.find("First"), pieces.out.find("Second")) << pieces.out;
}
