/*
 * Loads the questions of a word-choice play and keeps those that can be shown. readGameCData
 * parses the file, turns each entry into a question through readEntry and readItem, and then
 * decides whether to keep it. Problems are logged and shorten the result instead of stopping the
 * game, so callers must be ready for an empty list.
 */
#include "Classes/course/KoreanGameCData.h"

#include <rapidjson/document.h>

#include "Classes/app/JsonRead.h"
#include "Classes/course/DataFile.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"

using json::member;
using json::stringOr;

namespace {

// An item object; a missing key (or a missing object) keeps the field's default.
KOREAN_GAMEC_ITEM readItem(const rapidjson::Value& entry, const char* key) {
  KOREAN_GAMEC_ITEM item;
  const rapidjson::Value* o = member(entry, key);
  if (!o || !o->IsObject()) return item;
  item.name = stringOr(*o, "name", item.name);
  item.x = json::floatOf(*o, "x", item.x);
  item.y = json::floatOf(*o, "y", item.y);
  item.ani = json::exactIntOf(*o, "ani", item.ani);
  item.moveX = json::exactIntOf(*o, "moveX", item.moveX);
  item.moveY = json::exactIntOf(*o, "moveY", item.moveY);
  item.speed = json::exactIntOf(*o, "speed", item.speed);
  // Just the number 1 switches scrolling on; a missing key counts as 0.
  item.loop = json::exactIntOf(*o, "loop", 0) == 1;
  item.speed_val = json::floatOf(*o, "speed_val", item.speed_val);
  return item;
}

KOREAN_GAMEC_DATA readEntry(const rapidjson::Value& entry) {
  KOREAN_GAMEC_DATA data;
  data.bg = readItem(entry, "bg");
  data.spine = readItem(entry, "spine");
  data.text = readItem(entry, "text");
  data.leaf = readItem(entry, "leaf");
  // The leaf is named by its number alone.
  const rapidjson::Value* leaf = member(entry, "leaf");
  // Replaces whatever name readItem found: "cnt" 3 gives "leaf/leaf3", and an entry without a leaf
  // gives "leaf/leaf0".
  data.leaf.name = "leaf/leaf" + std::to_string(leaf ? json::exactIntOf(*leaf, "cnt", 0) : 0);
  if (const rapidjson::Value* words = member(entry, "str"); words && words->IsArray()) {
    for (const auto& w : words->GetArray()) {
      // Elements that are not strings are passed over and do not count towards the four words
      // needed.
      if (w.IsString()) data.str.emplace_back(w.GetString(), w.GetStringLength());
    }
  }
  data.snd_idx = json::exactIntOf(entry, "snd_idx", 0);
  return data;
}

}  // namespace

std::vector<KOREAN_GAMEC_DATA> readGameCData(const std::string& file) {
  std::vector<KOREAN_GAMEC_DATA> questions;
  const std::string text = engine::FileUtils::getInstance().readText(file);
  rapidjson::Document doc;
  std::string error;
  if (!parseDataFile(file, text, doc, error)) {
    logDataError(file, error + ", no questions");
    return questions;
  }
  const rapidjson::Value* entries = member(doc, "data");
  if (!entries || !entries->IsArray()) {
    engine::log("%s: no \"data\" list, no questions", file.c_str());
    return questions;
  }
  for (rapidjson::SizeType i = 0; i < entries->Size(); ++i) {
    KOREAN_GAMEC_DATA data = readEntry((*entries)[i]);
    // Tested before the limit, so a dropped entry uses up no place: of five entries with the
    // second too short, entries 0, 2 and 3 are kept.
    if (data.str.size() < kGameCWords) {
      engine::log("%s: data[%u] has %zu of %zu words, dropped", file.c_str(), i, data.str.size(),
                  kGameCWords);
      continue;
    }
    // Reached with the first usable entry beyond the limit, so the message appears once and the
    // rest is not read.
    if (questions.size() == kGameCMaxQuestions) {
      engine::log("%s: more than %zu questions, data[%u] and later not played", file.c_str(),
                  kGameCMaxQuestions, i);
      break;
    }
    questions.push_back(std::move(data));
  }
  return questions;
}
