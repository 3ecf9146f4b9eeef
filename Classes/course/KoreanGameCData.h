#pragma once

#include <string>
#include <vector>

// One visual element of a game-C question; every field keeps its default when the data file
// leaves its key out.
struct KOREAN_GAMEC_ITEM {
  std::string name;     // file stem or picture, relative to the activity folder
  float x = 0;          // from the left edge
  float y = 0;          // down from the top edge
  int ani = 1;          // how the acting skeleton answers the right word
  int moveX = 0;        // distance moved on success
  int moveY = 0;        // used only when moveX is 0
  int speed = 0;        // units per second of that move; the background's scroll speed
  bool loop = false;    // the background scrolls endlessly
  float speed_val = 0;  // the scroll's speed factor after success, when above 0
};

// One question: the scene behind the window, the phrase with its gap and the four words, the
// first of them the right one.
struct KOREAN_GAMEC_DATA {
  KOREAN_GAMEC_ITEM bg;
  KOREAN_GAMEC_ITEM spine;
  KOREAN_GAMEC_ITEM text;
  KOREAN_GAMEC_ITEM leaf;
  std::vector<std::string> str;
  int snd_idx = 0;
};

struct KOREAN_GAMEC_CHARACTER_DATA {
  std::string name;  // character key, skeleton file stem and node name
  float offsetY;     // below the top edge
};

// The questions a play can show: at most this many (one clipping node and text layer each).
constexpr size_t kGameCMaxQuestions = 3;
// Cards of a question; an entry with fewer words cannot be played.
constexpr size_t kGameCWords = 4;

// Reads the questions of a game-C data file (an asset name) in file order. What cannot be
// played is left out with a log line naming the file: a file that is missing or does not
// parse gives none, an entry with fewer than four words is dropped, and only the first three
// usable entries are kept.
std::vector<KOREAN_GAMEC_DATA> readGameCData(const std::string& file);
