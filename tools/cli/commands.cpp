#include "tools/cli/commands.h"

#include <cstring>

int cmd_settings(const std::vector<std::string>& words);
int cmd_export_wav(const std::vector<std::string>& words);
int cmd_decode_orchestra(const std::vector<std::string>& words);
int cmd_to8k(const std::vector<std::string>& words);
int cmd_piece_info(const std::vector<std::string>& words);
int cmd_import_midi(const std::vector<std::string>& words);
int cmd_import_take(const std::vector<std::string>& words);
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

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"settings", "", "print the data root and the settings in force", cmd_settings},
      {"export-wav", "TAKE_DIR TAKE_NAME [OUT]",
       "write a take as a stereo WAV (soloist and orchestra, the solo/accomp mix)", cmd_export_wav},
      {"decode-orchestra", "PIECE_DIR", "decode a piece's .ogg orchestra recording into its .raw",
       cmd_decode_orchestra},
      {"to8k", "IN.48k OUT.raw", "reduce a take's 48 kHz soloist to the 8 kHz listening signal",
       cmd_to8k},
      {"piece-info", "DIR_OR_TAG [--player NAME]", "load a piece and show its measures, notes and marks",
       cmd_piece_info},
      {"import-midi",
       "SCORE.mid --tag TAG --solo-track N [--accomp-tracks LIST] [--title TEXT] "
       "[--orchestra AUDIO --orchestra-times TSV] [--data-root DIR] [--replace]",
       "make a piece folder from a Standard MIDI File", cmd_import_midi},
      {"import-take", "PIECE AUDIO [--player NAME] [--truth FILE [--truth-column NAME]]",
       "make a new take of a player from a recording", cmd_import_take},
      {"stretch", "PIECE|FILE --rate R [--tuning HZ] [--seconds S] OUT.wav",
       "play a piece's orchestra recording (or a file) through the vocoder at one rate", cmd_stretch},
      {"graph", "PIECE --from POS --to POS [--player NAME]",
       "show the listening graph of a range: each note's states and arcs", cmd_graph},
      {"follow", "PIECE TAKE [--from POS --to POS] [--player NAME] [--instrument NAME]",
       "follow a recorded take at full speed: every heard and missed note", cmd_follow},
      {"align", "PIECE TAKE [--from POS --to POS] [--player NAME] [--instrument NAME]",
       "align a take to its score and write its .times and .atm", cmd_align},
      {"evaluate",
       "PIECE TAKE [TRUTH [--truth-column NAME]] [--from POS --to POS] [--player NAME] [--instrument NAME]"
       " [--per-note]",
       "follow and align a take and measure both against its true onsets", cmd_evaluate},
      {"predict", "PIECE PARSE [--from POS --to POS] [--player NAME]"
       " [--accomp-truth PARSE]",
       "replay a take's onsets into the timing model and measure its predictions", cmd_predict},
      {"rehearse",
       "PIECE --soloist FILE|TAKE [--from POS --to POS] [--paced] [--out OUT.wav] [--truth FILE] "
       "[--train]\n"
       "  tembrook-cli rehearse PIECE --live [--device NAME] [--from POS --to POS]",
       "a rehearsal: the soloist's recording on the file device, or --live from the microphone; the take "
       "written, the ensemble reported",
       cmd_rehearse},
      {"oracle", "PIECE TAKE [--player NAME]",
       "render a take's accompaniment from its alignment into its .48o", cmd_oracle},
      {"devices", "[--choose N|NAME]", "list the audio devices (the chosen one marked) or choose one",
       cmd_devices},
      {"latency", "[--device NAME] [--buffer N]",
       "measure the sound card's round trip with clicks, beside the latency PortAudio reports", cmd_latency},
      {"mic-test", "[--player NAME] [--device NAME] [--seconds S]",
       "the microphone's loudness and the orchestra's leak into it, scored from red to green", cmd_mic_test},
      {"sound-check", "[--player NAME] [--device NAME] [--seconds S] [--calibrate]",
       "choose the microphone volume for a player (mic_level.dat)", cmd_sound_check},
      {"play", "PIECE TAKE [--with-orchestra] [--player NAME] [--device NAME]",
       "play a take on the sound card: the soloist, or with the orchestra as it played", cmd_play},
      {"train-listening", "--list FILE --out DIR [--initialize QUANT DIST] [--player NAME] "
       "[--instrument NAME] [--background FILE]",
       "train an instrument's listening models (quant.dat, distribution.dat) from takes of their pieces",
       cmd_train_listening},
      {"train",
       "PIECE add TAKE... | last | retrain | accompaniment [--player NAME] [--from POS --to POS]",
       "train the timing model from a player's aligned takes, or from the orchestra recording",
       cmd_train},
      {"takes", "PIECE [--player NAME]",
       "list a player's takes of a piece: length, range, alignment, training list", cmd_takes},
      {"delete-take", "PIECE TAKE [--player NAME]",
       "delete a take (every file of it) and take it out of the training lists", cmd_delete_take},
      {"reset-training", "PIECE --timing | --listening [--player NAME]",
       "forget a player's timing model and training list, or listening examples, of a piece",
       cmd_reset_training},
      {"players", "[--add NAME --instrument INSTRUMENT]", "list the players, or add one",
       cmd_players},
      {"pieces", "[--player NAME]", "list the installed pieces by title", cmd_pieces},
  };
  return table;
}

bool command_writes_data_root(const Command& command) {
  // Writing somewhere the user names (an 8 kHz file) is not writing into
  // the data root; the vocoder's commands keep their measured plans there.
  static const char* const reads_only[] = {"settings", "piece-info", "graph", "follow",
                                           "evaluate", "predict",    "to8k",  "takes"};
  for (const char* name : reads_only)
    if (std::strcmp(command.name, name) == 0) return false;
  return true;
}
