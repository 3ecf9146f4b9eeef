/*
 * Reads activity data defensively: parseDataFile turns raw text into a JSON object or an error
 * line, readStrings pulls string lists from it, and dataError and logDataError word and report
 * what went wrong.
 */
#include "Classes/course/DataFile.h"

#include <rapidjson/error/en.h>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/ReadLimits.h"

bool parseDataFile(const std::string& file, const std::string& text, rapidjson::Document& doc,
                   std::string& error) {
  // Measured on the raw text, so an over-deep file is refused before rapidjson builds any of it.
  if (engine::limits::jsonNesting(text) > engine::limits::kNesting) {
    error = file + ": does not parse (nested deeper than " +
            std::to_string(engine::limits::kNesting) + ")";
    return false;
  }
  // Iterative: a file of deeply nested brackets must not exhaust the stack.
  doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  if (doc.HasParseError()) {
    error = file + ": does not parse (offset " + std::to_string(doc.GetErrorOffset()) + ": " +
            rapidjson::GetParseError_En(doc.GetParseError()) + ")";
    return false;
  }
  if (!doc.IsObject()) {
    error = file + ": does not parse (not a JSON object)";
    return false;
  }
  return true;
}

bool readStrings(const rapidjson::Value& value, std::vector<std::string>& out) {
  // On false, out may hold the strings before the bad item: ["a", 1] leaves "a", so use it only on
  // true.
  out.clear();
  if (!value.IsArray()) return false;
  for (const auto& item : value.GetArray()) {
    if (!item.IsString()) return false;
    out.emplace_back(item.GetString(), item.GetStringLength());
  }
  return true;
}

void logDataError(const std::string& file, const std::string& line) {
  // Passed through "%s" so a percent sign in the line is not read as a format.
  if (engine::FileUtils::getInstance().exists(file)) engine::log("%s", line.c_str());
}

std::string dataError(const std::string& file, const std::string& key, const std::string& what) {
  return file + ": " + key + ": " + what;
}
