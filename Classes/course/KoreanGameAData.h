#pragma once

// The word data of the fill-the-missing-syllable game: one record per box of a word.

#include <string>
#include <vector>

struct KOREAN_GAMEA_DATA {
  std::string correct;            // the syllable shown in this box
  std::vector<std::string> list;  // the four tiles offered when this box is the empty one
  std::string sound;              // "%d_a_%d_%d": course + 1, play, word + 1; same for every box
};

// The words of one play, in file order, or why there are none.
struct GameAData {
  std::vector<std::vector<KOREAN_GAMEA_DATA>> words;
  std::string error;  // empty when `words` can be played
};

// The key of one play in the data file: "%d-A-%d" with course index + 1 and the play number.
std::string gameAKey(int courseIdx, int playNo);

// Reads the words under this play's key from `text`, the contents of `file`. A text that does
// not parse, a missing key, no words, a word of other than one to four boxes, or a box whose
// "list" is not four strings holding its "correct" (no tile could be right) leaves `words` empty
// and `error` naming the file and the key.
GameAData readGameAData(const std::string& file, const std::string& text, int courseIdx,
                        int playNo);
