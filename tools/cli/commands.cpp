/*
 * Keeps the command-line tool's table of commands and what is built on it: lookup by name, the
 * help page, the usage error and whether a command writes into the data root. commands() builds
 * the table once and every other function here reads it, with find_command scanning it in order.
 * The help page explains only the words that a command's usage string mentions as whole words.
 * Placeholder meanings come from a fixed list and option meanings from OPTION_MEANINGS, where a
 * command's own entry for a word must come before the shared one because only the first match per
 * word is printed.
 */
#include "tools/cli/commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Each command's entry point, declared here so the table below can hold a pointer to it.
int cmd_settings(const std::vector<std::string>& words);
int cmd_export_wav(const std::vector<std::string>& words);
int cmd_decode_orchestra(const std::vector<std::string>& words);
int cmd_to8k(const std::vector<std::string>& words);
int cmd_piece_info(const std::vector<std::string>& words);
int cmd_import_midi(const std::vector<std::string>& words);
int cmd_import_take(const std::vector<std::string>& words);
int cmd_align_orchestra(const std::vector<std::string>& words);
int cmd_stretch(const std::vector<std::string>& words);
int cmd_graph(const std::vector<std::string>& words);
int cmd_follow(const std::vector<std::string>& words);
int cmd_align(const std::vector<std::string>& words);
int cmd_evaluate(const std::vector<std::string>& words);
int cmd_predict(const std::vector<std::string>& words);
int cmd_rehearse(const std::vector<std::string>& words);
int cmd_oracle(const std::vector<std::string>& words);
int cmd_devices(const std::vector<std::string>& words);
int cmd_latency(const std::vector<std::string>& words);
int cmd_mic_test(const std::vector<std::string>& words);
int cmd_sound_check(const std::vector<std::string>& words);
int cmd_play(const std::vector<std::string>& words);
int cmd_train_listening(const std::vector<std::string>& words);
int cmd_train(const std::vector<std::string>& words);
int cmd_takes(const std::vector<std::string>& words);
int cmd_delete_take(const std::vector<std::string>& words);
int cmd_reset_training(const std::vector<std::string>& words);
int cmd_players(const std::vector<std::string>& words);
int cmd_pieces(const std::vector<std::string>& words);

// The table is a function-local static, so it is built once on the first call and the same vector
// is returned by reference on every call after. Each entry holds the name, the usage string, the
// summary, the function run and an example, in that order. The usage strings matter beyond
// display, since print_command_help explains only the words they mention.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"settings", "", "print the data root and the settings in force", cmd_settings, "settings"},
      {"export-wav", "PIECE TAKE [OUT.wav] [--player NAME]",
       "write a take as a stereo WAV: soloist and orchestra as the solo/accomp mix sets them, "
       "levelled to a peak of -1 dBFS (the gain is printed)",
       cmd_export_wav, "export-wav demo demo.001 together.wav"},
      {"decode-orchestra", "PIECE", "decode a piece's .ogg orchestra recording into its .raw",
       cmd_decode_orchestra, "decode-orchestra demo"},
      {"to8k", "IN.48k OUT.raw", "reduce a take's 48 kHz soloist to the 8 kHz listening signal",
       cmd_to8k, "to8k demo.000.48k /tmp/demo.000.raw"},
      {"piece-info", "PIECE [--player NAME] [--onsets]",
       "load a piece and show its measures, notes and marks",
       cmd_piece_info, "piece-info demo --onsets"},
      {"import-midi",
       "SCORE.mid --tag TAG --solo-track N [--accomp-tracks LIST] [--title TEXT] "
       "[--orchestra AUDIO [--orchestra-times TSV]] [--replace]",
       "make a piece folder from a Standard MIDI File (an orchestra recording is aligned to the "
       "accompaniment; note times, when given, win on their lines)",
       cmd_import_midi,
       "import-midi chorale.mid --tag chorale --solo-track 1 --orchestra accomp.flac"},
      {"align-orchestra", "PIECE",
       "align a piece's orchestra recording to its accompaniment again, keeping onsets placed by hand",
       cmd_align_orchestra, "align-orchestra chorale"},
      {"import-take",
       "PIECE AUDIO [--player NAME] [--truth FILE [--truth-column NAME] "
       "[--original FILE [--original-column NAME]]]",
       "make a new take of a player from a recording", cmd_import_take,
       "import-take demo my-playing.wav"},
      {"stretch", "PIECE|FILE --rate R [--tuning HZ] [--seconds S] OUT.wav",
       "play a piece's orchestra recording (or a file) through the vocoder at one rate", cmd_stretch,
       "stretch demo --rate 0.8 slower.wav"},
      {"graph", "PIECE --from POS --to POS [--player NAME]",
       "show the listening graph of a range: each note's states and arcs", cmd_graph,
       "graph demo --from 2+0/1 --to 3+0/1"},
      {"follow", "PIECE TAKE [--from POS --to POS] [--player NAME] [--instrument NAME]",
       "follow a recorded take at full speed: every heard and missed note", cmd_follow,
       "follow demo demo.000"},
      {"align", "PIECE TAKE [--from POS --to POS] [--player NAME] [--instrument NAME]",
       "align a take to its score and write its .times and .atm", cmd_align, "align demo demo.000"},
      {"evaluate",
       "PIECE TAKE [TRUTH [--truth-column NAME]] [--from POS --to POS] [--player NAME] [--instrument NAME]"
       " [--per-note]",
       "follow and align a take and measure both against its true onsets", cmd_evaluate,
       "evaluate demo demo.000"},
      {"predict", "PIECE TAKE [--from POS --to POS] [--player NAME] [--accomp-truth PARSE]",
       "replay a take's onsets into the timing model and measure its predictions", cmd_predict,
       "predict demo demo.000"},
      {"rehearse",
       "PIECE --soloist FILE|TAKE [--from POS --to POS] [--paced] [--out OUT.wav] [--truth FILE [--truth-column NAME]] "
       "[--ideal FILE] "
       "[--train] [--player NAME] [--instrument NAME] [--buffer N] [--offset SAMPLES] [--stop-after SECS]\n"
       "       tembrook-cli rehearse PIECE --live [--device NAME] [--from POS --to POS]\n"
       "       either with [--count-in] [--count-in-bpm BPM] [--practice-tempo PERCENT] [--loop [--passes N]]",
       "a rehearsal: the soloist's recording on the file device, or --live from the microphone; the take "
       "written, the ensemble reported",
       cmd_rehearse, "rehearse demo --soloist demo.000 --out together.wav"},
      {"oracle", "PIECE TAKE [--player NAME]",
       "render a take's accompaniment from its alignment into its .48o", cmd_oracle,
       "oracle demo demo.000"},
      {"devices", "[--choose N|NAME]", "list the audio devices (the chosen one marked) or choose one",
       cmd_devices, "devices --choose 2"},
      {"latency", "[--device NAME] [--buffer N]",
       "measure the sound card's round trip with clicks, beside the latency PortAudio reports", cmd_latency,
       "latency"},
      {"mic-test", "[--player NAME] [--device NAME] [--seconds S]",
       "the microphone's loudness and the orchestra's leak into it, scored from red to green", cmd_mic_test,
       "mic-test --seconds 5"},
      {"sound-check", "[--player NAME] [--device NAME] [--seconds S] [--calibrate]",
       "choose the microphone volume for a player (mic_level.dat)", cmd_sound_check,
       "sound-check --player Clara"},
      {"play", "PIECE TAKE [--with-orchestra] [--player NAME] [--device NAME]",
       "play a take on the sound card: the soloist, or with the orchestra as it played", cmd_play,
       "play demo demo.001 --with-orchestra"},
      {"train-listening",
       "--list FILE --out DIR [--initialize QUANT DIST] [--player NAME] [--instrument NAME] "
       "[--background FILE]",
       "train an instrument's listening models (quant.dat, distribution.dat) from takes of their pieces",
       cmd_train_listening, "train-listening --list takes.txt --out /tmp/violin-models"},
      {"train",
       "PIECE add TAKE... | last | retrain | accompaniment [--player NAME] [--from POS --to POS]",
       "train the timing model from a player's aligned takes, or from the orchestra recording",
       cmd_train, "train demo add demo.001"},
      {"takes", "PIECE [--player NAME]",
       "list a player's takes of a piece: length, range, alignment, training list", cmd_takes,
       "takes demo"},
      {"delete-take", "PIECE TAKE [--player NAME]",
       "delete a take (every file of it) and take it out of the training lists", cmd_delete_take,
       "delete-take demo demo.001"},
      {"reset-training", "PIECE --timing | --listening [--player NAME]",
       "forget a player's timing model and training list, or listening examples, of a piece",
       cmd_reset_training, "reset-training demo --timing"},
      {"players", "[--add NAME --instrument INSTRUMENT]", "list the players, or add one", cmd_players,
       "players --add Clara --instrument violin"},
      {"pieces", "[--player NAME]", "list the installed pieces by title", cmd_pieces, "pieces"},
  };
  // The static outlives every call, so the pointers find_command hands out into the table stay
  // valid for the program's life.
  return table;
}

// A linear, case-sensitive scan for an exact name; it returns nullptr when no command has that
// name, which callers such as usage_error must check.
const Command* find_command(const std::string& name) {
  for (const Command& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

namespace {

// A whole word of the usage: "--orchestra" is not in "--with-orchestra".
bool mentions(const char* usage, const char* word) {
  // n is the word's length, so p[n] is the character just past a hit; a hit at the very end of
  // usage sees the terminating '\0', which ends a word.
  const size_t n = std::strlen(word);
  // Letters, digits and '-' continue a word, so "--orchestra" found inside "--orchestra-times" or
  // "--with-orchestra" is rejected at one end or the other.
  auto part_of_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
  // The search resumes one character past each rejected hit, so a later whole-word occurrence is
  // still found; in "[--orchestra AUDIO [--orchestra-times TSV]]" the first hit already passes,
  // preceded by '[' and followed by a space.
  for (const char* p = std::strstr(usage, word); p; p = std::strstr(p + 1, word)) {
    // Testing p == usage first keeps p[-1] from reading before the string when the hit is at its
    // first character.
    const bool starts = p == usage || !part_of_word(p[-1]);
    // A hit followed by '.' is not counted either, although a '.' before a hit does not stop it
    // from starting a word.
    const bool ends = !part_of_word(p[n]) && p[n] != '.';
    if (starts && ends) return true;
  }
  return false;
}

// What each option means; a command named first has its own meaning of a
// word that others use otherwise.
struct OPTION_MEANING {
  const char* command;  // null: every command that takes it
  const char* word;
  const char* meaning;
};
// Order matters: print_command_help prints only the first entry it meets for each word, so an
// entry tied to a command, such as stretch's --seconds or rehearse's --buffer, sits before the
// shared entry it overrides; a shared entry placed first would hide it.
const OPTION_MEANING OPTION_MEANINGS[] = {
    {nullptr, "--player", "NAME: whose takes and training (\"default\" when not given)"},
    {nullptr, "--instrument", "NAME: the listening models (the player's instrument when not given)"},
    {nullptr, "--from", "POS: where the range begins (with --to; the whole piece or take without)"},
    {nullptr, "--to", "POS: where the range ends"},
    {"import-take", "--truth", "FILE: the recording's true onsets, kept as the take's .truth"},
    {"rehearse", "--truth", "FILE: the soloist's true onsets for the report (else the take's own), carried on to the new take"},
    {nullptr, "--ideal", "FILE: the orchestra as the real ensemble played it, on this soloist's timing (else the take's .ideal)"},
    {nullptr, "--truth-column", "NAME: the column of a table of true onsets to read (one with a header line)"},
    {nullptr, "--original", "FILE: the true onsets of the soloist who played with the orchestra recording (writes the take's .ideal)"},
    {nullptr, "--original-column", "NAME: the column of --original when it is a table"},
    {nullptr, "--tag", "TAG: the new piece's name in the data root"},
    {nullptr, "--solo-track", "N|NAME: the solo part, by number or name (the parts are listed when not given)"},
    {nullptr, "--accomp-tracks", "LIST: the orchestra's parts, such as 2,3,4 or names (every other part when not given)"},
    {nullptr, "--title", "TEXT: the title the piece is listed by"},
    {nullptr, "--orchestra", "AUDIO: the orchestra recording; its notes are found in it by alignment"},
    {nullptr, "--orchestra-times", "TSV: score_seconds<TAB>audio_seconds lines that win over the alignment"},
    {nullptr, "--onsets", "list every accompaniment onset: its seconds in the score file, in the recording, its "
                          "position (cut -f1,2 gives a note times file)"},
    {nullptr, "--replace", "replace a piece of that tag already installed"},
    {nullptr, "--rate", "R: the playback rate, 0.8 for slower"},
    {nullptr, "--tuning", "HZ: the soloist's A, to which the orchestra is moved"},
    {"stretch", "--seconds", "S: write no more than S seconds"},
    {nullptr, "--seconds", "S: how long to listen"},
    {nullptr, "--per-note", "print every note's error beside the summary"},
    {nullptr, "--accomp-truth", "PARSE: the orchestra's true onsets, to measure the predictions against"},
    {nullptr, "--soloist", "FILE|TAKE: the soloist's recording played in as the microphone (any rate; a take "
                           "by its name)"},
    {nullptr, "--paced", "run the file device's clock like a sound card (the take is the same)"},
    {"rehearse", "--out", "OUT.wav: what was heard, soloist and orchestra, as export-wav writes it"},
    {"train-listening", "--out", "DIR: where the models are written"},
    {nullptr, "--train", "the new take becomes a training example and the timing model is retrained"},
    {"rehearse", "--buffer", "N: the file device's buffer, in samples (1024 when not given)"},
    {nullptr, "--buffer", "N: the sound card's buffer, in samples (the card's choice when not given)"},
    {nullptr, "--offset", "SAMPLES: the input-minus-output offset the file device simulates (2048)"},
    {nullptr, "--stop-after", "SECS: stop as the user would, after that many seconds"},
    {nullptr, "--live", "rehearse from the microphone on the sound card"},
    {nullptr, "--count-in", "clicks of a bar before the soloist's entry (none when the orchestra plays first)"},
    {nullptr, "--count-in-bpm", "BPM: the count-in at this tempo instead of the piece's (implies --count-in)"},
    {nullptr, "--practice-tempo", "PERCENT: of the written tempo (50 to 100): the count-in's tempo, and the "
                                  "orchestra's when it plays first; it follows the soloist from there"},
    {nullptr, "--loop", "rehearse the range again and again, each pass its own take, until Ctrl+C (a pass "
                        "stopped or gone wrong ends the loop)"},
    {nullptr, "--passes", "N: with --loop, stop after N passes"},
    {nullptr, "--device", "NAME: the sound card (a number or part of a name from tembrook-cli devices)"},
    {nullptr, "--choose", "N|NAME: keep this device as the one to use"},
    {nullptr, "--calibrate", "measure the microphone's level at each volume step first"},
    {nullptr, "--with-orchestra", "play the orchestra as it played in the take, with the soloist"},
    {nullptr, "--list", "FILE: the takes to train from, one \"PIECE TAKE\" a line"},
    {nullptr, "--initialize", "QUANT DIST: start from these models instead of the installed ones"},
    {nullptr, "--background", "FILE: a recording of the room without playing"},
    {nullptr, "--timing", "forget the timing model and its training list"},
    {nullptr, "--listening", "forget the listening examples"},
    {nullptr, "--add", "NAME: a new player (with --instrument: theirs)"},
};

}  // namespace

// Writes the usage line and summary, then one aligned line per explained word, then the example
// when there is one, and returns 0. Placeholders come first, in the order of the list below, then
// options in OPTION_MEANINGS order, not in the order of the usage string.
int print_command_help(FILE* out, const Command& command) {
  // The usage is printed as the table holds it, so a usage containing newlines, like rehearse's,
  // prints its further forms on their own lines.
  std::fprintf(out, "usage: tembrook-cli %s %s\n\n%s\n", command.name, command.usage, command.summary);
  // What the words that many commands share stand for.
  const char* const meanings[][2] = {
      {"PIECE", "a piece: its tag in the data root's scores/ (demo) or the path of its folder"},
      {"TAKE", "a take of the player: its name (demo.000) or the path of one of its files"},
      {"PARSE", "a file of \"name seconds\" lines, such as a take's .atm or .truth"},
      {"POS", "a score position: measure+fraction of a whole note (3+1/2)"},
  };
  // first puts one blank line before the first explanation only, separating the list from the
  // summary; when no word is explained nothing is added.
  bool first = true;
  // explain is shared by both passes below, so the blank line before the list appears once
  // whichever pass prints first.
  auto explain = [&](const char* word, const char* meaning) {
    // Words are padded to 17 columns so the meanings line up; a longer word pushes its meaning to
    // the right.
    std::fprintf(out, "%s  %-17s %s\n", first ? "\n" : "", word, meaning);
    first = false;
  };
  // Placeholders are matched as whole words too, so PIECE in "PIECE|FILE" counts, the '|' ending
  // the word.
  for (const auto& [word, meaning] : meanings)
    if (mentions(command.usage, word)) explain(word, meaning);
  std::vector<std::string> explained;
  // The same word may have several entries, one per command that gives it its own meaning plus one
  // shared, and each is checked against this command's usage.
  for (const OPTION_MEANING& m : OPTION_MEANINGS) {
    // An entry tied to another command is skipped, so rehearse's meaning of --truth is never shown
    // for import-take.
    if (m.command && std::strcmp(m.command, command.name) != 0) continue;
    if (!mentions(command.usage, m.word)) continue;
    // explained holds std::string, compared with the const char* word by content; a word already
    // printed from an earlier entry is skipped.
    if (std::find(explained.begin(), explained.end(), m.word) != explained.end()) continue;
    explained.push_back(m.word);
    explain(m.word, m.meaning);
  }
  // A null example leaves this section out.
  if (command.example) std::fprintf(out, "\nexample:\n  tembrook-cli %s\n", command.example);
  return 0;
}

// Prints the reason when one is given, then the usage line from the table; a name not in the table
// still gets the line, with an empty usage. It returns 2, the code for wrong words, so callers can
// return its result directly.
int usage_error(const std::string& command, const std::string& why) {
  const Command* c = find_command(command);
  // An empty why prints only the usage, for callers with nothing to add to it.
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", command.c_str(), why.c_str());
  std::fprintf(stderr, "usage: tembrook-cli %s %s\n(tembrook-cli %s -h shows an example)\n",
               command.c_str(), c ? c->usage : "", command.c_str());
  return 2;
}

// Only the eight names listed return false; any other command, including one added to the table
// but not to this list, is treated as writing into the data root.
bool command_writes_data_root(const Command& command) {
  // Writing somewhere the user names (an 8 kHz file) is not writing into
  // the data root; the vocoder's commands keep their measured plans there.
  static const char* const reads_only[] = {"settings", "piece-info", "graph", "follow",
                                           "evaluate", "predict",    "to8k",  "takes"};
  // Names are compared by content with strcmp, not by pointer.
  for (const char* name : reads_only)
    if (std::strcmp(command.name, name) == 0) return false;
  return true;
}
