#pragma once

// The word data of the picture-to-word game: one record per word of a group.

#include <string>
#include <vector>

struct KOREAN_GAMEB_DATA {
  std::string word;        // as written in the data file
  std::string image;       // big picture frame "b_%d-%d_%d.png": course + 1, play, place in group
  std::string smallImage;  // "s_" + image
  std::string sound;       // "<path>%d_b_%d_%d.mp3" for this play's words, empty for distractors
  // What a tap on the word's button says, for every word: the sound the word has in the play
  // of its own group (group g is course g / 2, play g % 2 + 1).
  std::string hearSound = {};
};

// This play's words and the distractors, in file order, or why the game cannot be dealt.
struct GameBData {
  int group = 0;  // index of this play's group
  std::vector<KOREAN_GAMEB_DATA> answers;
  std::vector<KOREAN_GAMEB_DATA> wrong;  // every other group but 4 and 6
  std::string error;  // empty when three answers and two distractors can be dealt
};

// The group of one play: course index × 2 + play number − 1.
int gameBGroup(int courseIdx, int playNo);

// Reads "data" from `text`, the contents of `file` in the activity folder `path`. A text that
// does not parse, "data" missing or not an array of groups with a "list" of strings, this play's
// group missing or holding fewer than three words, or fewer than two different distractor words
// leaves both lists empty and `error` naming the file and the key.
GameBData readGameBData(const std::string& file, const std::string& text, const std::string& path,
                        int courseIdx, int playNo);

// The five words the buttons show: answers 0, 1, 2, distractor 0, then the first later
// distractor whose word differs from it. Empty when the lists cannot supply them.
std::vector<KOREAN_GAMEB_DATA> gameBCandidates(const std::vector<KOREAN_GAMEB_DATA>& answers,
                                               const std::vector<KOREAN_GAMEB_DATA>& wrong);
