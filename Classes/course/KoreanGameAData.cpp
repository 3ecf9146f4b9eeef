/*
 * Turns the JSON text of a data file into the words of one play, checking its shape on the way.
 * readGameAData finds the play's key, walks the words and their boxes in file order and builds one
 * record per box. The first thing that does not fit ends the reading with an error, so a caller
 * gets either the whole play or no words.
 */
#include "Classes/course/KoreanGameAData.h"

#include <algorithm>
#include <cstdio>

#include "Classes/course/DataFile.h"

// The key counts courses from one while the index counts from zero: course index 8 with play 1
// gives "9-A-1".
std::string gameAKey(int courseIdx, int playNo) {
  char key[32];
  std::snprintf(key, sizeof key, "%d-A-%d", courseIdx + 1, playNo);
  return key;
}

namespace {

constexpr size_t kTiles = 4;
constexpr size_t kMaxBoxes = 4;

// Starts from an empty result, so words already read before the bad one are dropped, not returned
// in part.
GameAData failed(const std::string& file, const std::string& key, const std::string& what) {
  GameAData data;
  data.error = dataError(file, key, what);
  return data;
}

}  // namespace

GameAData readGameAData(const std::string& file, const std::string& text, int courseIdx,
                        int playNo) {
  const std::string key = gameAKey(courseIdx, playNo);
  GameAData data;
  rapidjson::Document doc;
  if (!parseDataFile(file, text, doc, data.error)) return data;
  const auto member = doc.FindMember(key.c_str());
  if (member == doc.MemberEnd()) return failed(file, key, "missing");
  const rapidjson::Value& words = member->value;
  if (!words.IsArray()) return failed(file, key, "not an array of words");
  if (words.Empty()) return failed(file, key, "no words");

  for (rapidjson::SizeType i = 0; i < words.Size(); ++i) {
    const std::string wordKey = key + "[" + std::to_string(i) + "]";
    const rapidjson::Value& word = words[i];
    if (!word.IsArray() || word.Empty() || word.Size() > kMaxBoxes) {
      return failed(file, wordKey, "not an array of one to four boxes");
    }
    char sound[48];
    // Course index 8, play 1 and the first word (i = 0) give "9_a_1_1". The last number is the
    // word's place in the file, so reordering words changes which sound each one names.
    std::snprintf(sound, sizeof sound, "%d_a_%d_%u", courseIdx + 1, playNo, i + 1);
    std::vector<KOREAN_GAMEA_DATA> boxes;
    for (rapidjson::SizeType j = 0; j < word.Size(); ++j) {
      const std::string boxKey = wordKey + "[" + std::to_string(j) + "]";
      const rapidjson::Value& box = word[j];
      if (!box.IsObject()) return failed(file, boxKey, "not an object");
      KOREAN_GAMEA_DATA record;
      const auto correct = box.FindMember("correct");
      if (correct == box.MemberEnd() || !correct->value.IsString()) {
        return failed(file, boxKey + ".correct", "missing or not a string");
      }
      record.correct.assign(correct->value.GetString(), correct->value.GetStringLength());
      const auto list = box.FindMember("list");
      if (list == box.MemberEnd() || !readStrings(list->value, record.list) ||
          record.list.size() != kTiles) {
        return failed(file, boxKey + ".list", "not four strings");
      }
      // The match is exact, byte for byte, so a tile differing only by a space is refused.
      if (std::find(record.list.begin(), record.list.end(), record.correct) == record.list.end()) {
        return failed(file, boxKey + ".list", "does not hold \"" + record.correct + "\"");
      }
      record.sound = sound;
      boxes.push_back(std::move(record));
    }
    data.words.push_back(std::move(boxes));
  }
  return data;
}
