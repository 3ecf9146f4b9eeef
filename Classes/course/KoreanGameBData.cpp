/*
 * Turns the JSON text of the word data into answer and distractor records and picks the five words
 * to deal. readGameBData parses the text, walks the groups in file order and files each word under
 * answers or wrong, depending on whether its group is this play's. It ends with a trial call of
 * gameBCandidates, so a result with an empty error can be dealt. Structural errors found after
 * parsing leave through failed, which names the key at fault.
 */
#include "Classes/course/KoreanGameBData.h"

#include <algorithm>
#include <cstdio>

#include "Classes/course/DataFile.h"

namespace {

constexpr size_t kAnswers = 3;

// Groups that never supply distractors.
bool isExcludedGroup(int group) {
  return group == 4 || group == 6;
}

// Works on its own copy of the data and empties both lists, so words gathered before the error was
// found do not reach the caller; group keeps its value.
GameBData failed(GameBData data, const std::string& file, const std::string& key,
                 const std::string& what) {
  data.answers.clear();
  data.wrong.clear();
  data.error = dataError(file, key, what);
  return data;
}

}  // namespace

// Course index 2, play 1 gives 2 × 2 + 1 − 1 = 4.
int gameBGroup(int courseIdx, int playNo) {
  return courseIdx * 2 + playNo - 1;
}

GameBData readGameBData(const std::string& file, const std::string& text, const std::string& path,
                        int courseIdx, int playNo) {
  GameBData data;
  data.group = gameBGroup(courseIdx, playNo);
  rapidjson::Document doc;
  if (!parseDataFile(file, text, doc, data.error)) return data;
  const auto groups = doc.FindMember("data");
  if (groups == doc.MemberEnd() || !groups->value.IsArray()) {
    return failed(data, file, "data", "missing or not an array");
  }

  for (rapidjson::SizeType i = 0; i < groups->value.Size(); ++i) {
    const std::string key = "data[" + std::to_string(i) + "].list";
    const rapidjson::Value& group = groups->value[i];
    std::vector<std::string> words;
    const auto list = group.IsObject() ? group.FindMember("list") : group.MemberEnd();
    if (!group.IsObject() || list == group.MemberEnd() || !readStrings(list->value, words)) {
      return failed(data, file, key, "missing or not an array of strings");
    }
    const int index = static_cast<int>(i);
    // Comes after the list check, so a malformed group 4 or 6 still fails the file. When this
    // play's own group is 4 or 6, its words are kept as answers.
    if (index != data.group && isExcludedGroup(index)) continue;
    for (size_t j = 0; j < words.size(); ++j) {
      KOREAN_GAMEB_DATA record;
      record.word = words[j];
      char name[64];
      // Uses this play's numbers for distractors too: with courseIdx 0 and playNo 1, the second
      // word of any group gets b_1-1_2.png.
      std::snprintf(name, sizeof name, "b_%d-%d_%d.png", courseIdx + 1, playNo,
                    static_cast<int>(j + 1));
      record.image = name;
      record.smallImage = "s_" + record.image;
      // Works back from the group index: the first word of group 5 gives 5 / 2 + 1 = 3 and 5 % 2 +
      // 1 = 2, so 3_b_2_1.mp3.
      std::snprintf(name, sizeof name, "%d_b_%d_%d.mp3", index / 2 + 1, index % 2 + 1,
                    static_cast<int>(j + 1));
      record.hearSound = path + name;
      if (index == data.group) {
        std::snprintf(name, sizeof name, "%d_b_%d_%d.mp3", courseIdx + 1, playNo,
                      static_cast<int>(j + 1));
        record.sound = path + name;
        data.answers.push_back(std::move(record));
      } else {
        data.wrong.push_back(std::move(record));
      }
    }
  }

  const std::string answerKey = "data[" + std::to_string(data.group) + "].list";
  // Tested before the word count, so an index outside the array is reported as missing rather than
  // as too few words.
  if (data.group < 0 || data.group >= static_cast<int>(groups->value.Size())) {
    return failed(data, file, answerKey, "missing");
  }
  if (data.answers.size() < kAnswers)
    return failed(data, file, answerKey, "fewer than three words");
  if (gameBCandidates(data.answers, data.wrong).empty()) {
    return failed(data, file, "data",
                  "fewer than two different distractors outside " + answerKey + " and groups 4, 6");
  }
  return data;
}

std::vector<KOREAN_GAMEB_DATA> gameBCandidates(const std::vector<KOREAN_GAMEB_DATA>& answers,
                                               const std::vector<KOREAN_GAMEB_DATA>& wrong) {
  // The empty test has to come first: the search below starts at begin() + 1 and reads wrong[0].
  if (answers.size() < kAnswers || wrong.empty()) return {};
  const auto second = std::find_if(wrong.begin() + 1, wrong.end(), [&](const KOREAN_GAMEB_DATA& w) {
    return w.word != wrong[0].word;
  });
  if (second == wrong.end()) return {};
  return {answers[0], answers[1], answers[2], wrong[0], *second};
}
