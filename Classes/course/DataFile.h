#pragma once

// Reading an activity's data file: the whole text parsed with rapidjson, and the few typed reads
// the activities need, each saying what is wrong in words that name the file and the key.

#include <rapidjson/document.h>

#include <string>
#include <vector>

// Parses `text` (the contents of `file`) into `doc`. False with `error` = "<file>: does not
// parse (...)" when it is not JSON or not an object at the top.
bool parseDataFile(const std::string& file, const std::string& text, rapidjson::Document& doc,
                   std::string& error);

// The strings of a JSON array; false when `value` is not an array of strings.
bool readStrings(const rapidjson::Value& value, std::vector<std::string>& out);

// Logs `line`, an activity's error with its data file `file`; not when the file could not be
// read at all: the file reader has named it already, once however often the activity is made.
void logDataError(const std::string& file, const std::string& line);

// "<file>: <key>: <what>", the one line an activity logs when its data cannot be played.
std::string dataError(const std::string& file, const std::string& key, const std::string& what);
