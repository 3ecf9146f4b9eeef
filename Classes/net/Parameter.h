#pragma once

#include <map>
#include <string>

// The named values of one request to the maker's server, rendered as a form-style body.
class Parameter {
 public:
  // The first value put under a key wins; later ones are ignored.
  void putData(const std::string& key, const std::string& value);
  void putData(const std::string& key, const char* value) { putData(key, std::string(value)); }
  void putData(const std::string& key, int value);
  void putData(const std::string& key, float value);
  void putData(const std::string& key, long value);
  void putData(const std::string& key, double value);

  // "k1=v1&k2=v2&...&language=korean|english": keys in byte order, the language pair always
  // last; keys and values escaped as an HTML form does (a value of letters, digits and "*-._"
  // as it is), so that no text can lose its report or forge another key.
  std::string makeParameters() const;

 private:
  std::map<std::string, std::string> _data;  // std::string orders keys byte by byte
};
