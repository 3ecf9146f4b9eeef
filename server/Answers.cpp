/*
 * Keeps the text of all answer files in one sorted map and serves requests from memory after load.
 * Situation, package and language are joined into one key, with an empty package standing for
 * every package. The stored text keeps its "{server}" placeholder: answer replaces it in a copy
 * for each request, while pictures relies on it to recognise this server's own images. Calling
 * load again drops the earlier texts first, even if it then fails.
 */
#include "server/Answers.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "server/FileWalk.h"

namespace hangulserver {
namespace {

namespace fs = std::filesystem;

constexpr const char* kServer = "{server}";
// The iterative parser keeps its state on the heap, so deeply nested input does not exhaust the
// call stack while parsing.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// The newline ends each part, so a situation followed by '\n' is an exact prefix of its keys;
// hasSituation and situations depend on this order and separator.
std::string key(const std::string& situation, const std::string& package,
                const std::string& language) {
  return situation + '\n' + package + '\n' + language;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A file that cannot be opened yields an empty string, just like an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string str(const rapidjson::Value& object, const char* name) {
  // FindMember may only be called on an object; with this check callers can pass any JSON value
  // and get "" back.
  if (!object.IsObject()) return "";
  const auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

// "{server}/promo/a.png" -> "promo/a.png"; anything else is no picture of ours.
std::string ourPath(const std::string& url) {
  const std::string prefix = std::string(kServer) + "/";
  return url.rfind(prefix, 0) == 0 ? url.substr(prefix.size()) : "";
}

}  // namespace

bool Answers::load(const std::string& dir, std::string* error) {
  _files.clear();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (error) *error = dir + ": no answers folder";
    return false;
  }
  forEachFile(dir, [&](const fs::path& path, const fs::path& relative) {
    if (path.extension() != ".json") return;
    std::vector<std::string> parts;
    for (const auto& p : relative) parts.push_back(p.string());
    const std::string language = path.stem().string();
    // The depth decides the meaning: "a/ko.json" has two parts and gets the key "a\n\nko",
    // "a/pkg/ko.json" has three and gets "a\npkg\nko". Files at other depths are skipped.
    if (parts.size() == 2) {
      _files[key(parts[0], "", language)] = readFile(path);
    } else if (parts.size() == 3) {
      _files[key(parts[0], parts[1], language)] = readFile(path);
    }
  });
  if (_files.empty()) {
    if (error) *error = dir + ": holds no answer files";
    return false;
  }
  return true;
}

bool Answers::hasSituation(const std::string& situation) const {
  const std::string prefix = situation + '\n';
  // The first key not below the prefix is the only one to check, since keys sharing a prefix sort
  // together right from there.
  const auto it = _files.lower_bound(prefix);
  return it != _files.end() && it->first.rfind(prefix, 0) == 0;
}

std::vector<std::string> Answers::situations() const {
  std::set<std::string> names;
  for (const auto& [k, text] : _files) names.insert(k.substr(0, k.find('\n')));
  return std::vector<std::string>(names.begin(), names.end());
}

std::optional<std::string> Answers::answer(const std::string& situation, const std::string& package,
                                           const std::string& language,
                                           const std::string& serverUrl, int64_t nowMs) const {
  auto it = _files.find(key(situation, package, language));
  // A file for the package wins; the one for every package is the fallback. The language has no
  // fallback.
  if (it == _files.end()) it = _files.find(key(situation, "", language));
  if (it == _files.end()) return std::nullopt;
  std::string text = replaceAll(it->second, kServer, serverUrl);

  rapidjson::Document doc;
  doc.Parse<kParseFlags>(text.c_str(), text.size());
  // Text without a "time" to set is returned without passing through the writer, which would
  // change its whitespace.
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("time")) return text;
  doc["time"].SetInt64(nowMs);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  doc.Accept(w);
  return std::string(buffer.GetString(), buffer.GetSize());
}

PictureOf Answers::pictures() const {
  PictureOf found;
  // emplace keeps the first picture found for a name, so on duplicates the lowest key in map order
  // wins.
  for (const auto& [k, text] : _files) {
    rapidjson::Document doc;
    doc.Parse<kParseFlags>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) continue;
    const auto more = doc.FindMember("more_info");
    if (more != doc.MemberEnd()) {
      const std::string path = ourPath(str(more->value, "icon"));
      if (!path.empty()) found.promotions.emplace(str(more->value, "package"), path);
    }
    const auto popups = doc.FindMember("popup_list");
    if (popups != doc.MemberEnd() && popups->value.IsArray()) {
      for (const auto& p : popups->value.GetArray()) {
        // A missing key reads as "", so the sum is whichever of the two keys the entry carries.
        const std::string path = ourPath(str(p, "img_url") + str(p, "img"));
        if (!path.empty()) found.promotions.emplace(str(p, "package"), path);
      }
    }
    const auto events = doc.FindMember("event_info");
    if (events != doc.MemberEnd() && events->value.IsArray()) {
      for (const auto& e : events->value.GetArray()) {
        const std::string path = ourPath(str(e, "img_url"));
        if (!path.empty()) found.events.emplace(str(e, "event_name"), path);
      }
    }
  }
  return found;
}

}  // namespace hangulserver
