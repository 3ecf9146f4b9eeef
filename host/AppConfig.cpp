/*
 * Reads the JSON settings into an AppConfig and keeps the copy the program shares. In parse() a
 * Reader fetches the keys one after another, and the first failure ends the parse, so a caller
 * gets a complete config or none. appConfig() fills the shared copy from the asset folder on first
 * use unless setAppConfig() has already supplied one. The remaining functions build page and store
 * addresses from the settings and check the form of a web address.
 */
#include "host/AppConfig.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cctype>
#include <new>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/ReadLimits.h"

namespace host {
namespace {

struct Current {
  AppConfig config;
  bool loaded = false;
};

Current& current() {
  static Current c;
  return c;
}

// Walks a dotted path ("pages.terms.korean") to a string or int member; *error names the key.
class Reader {
 public:
  Reader(const rapidjson::Value& root, const std::string& fileName, std::string* error)
      : _root(root), _fileName(fileName), _error(error) {}

  bool string(const char* path, std::string* out) {
    const rapidjson::Value* v = find(path);
    if (!v) return false;
    if (!v->IsString()) return fail(path, "must be a string");
    // The explicit length carries a NUL inside the string over into *out, where the next check can
    // see it; a copy from the bare pointer would end there unnoticed.
    out->assign(v->GetString(), v->GetStringLength());
    // "\u0000" would cut the text wherever it is passed on as a C string.
    if (out->find('\0') != std::string::npos) return fail(path, "holds a NUL character");
    return true;
  }

  bool integer(const char* path, int* out) {
    const rapidjson::Value* v = find(path);
    if (!v) return false;
    // IsInt holds only for whole numbers that fit a 32-bit int: 1.0 and 3000000000 are both
    // refused.
    if (!v->IsInt()) return fail(path, "must be an integer");
    *out = v->GetInt();
    return true;
  }

  // A bool that may be absent: *out keeps its value then.
  bool optionalBool(const char* path, bool* out) {
    if (!_root.IsObject()) return fail(path, "is missing (its parent is not an object)");
    // The path is one top-level key here; dots are not split as find() does.
    auto it = _root.FindMember(path);
    if (it == _root.MemberEnd()) return true;
    if (given(_root, path) > 1) return fail(path, "is given twice");
    if (!it->value.IsBool()) return fail(path, "must be true or false");
    *out = it->value.GetBool();
    return true;
  }

  // A list of different course indexes (1 to AppConfig::kMaxCourse) that may be absent.
  bool optionalCourses(const char* path, std::vector<int>* out) {
    if (!_root.IsObject()) return fail(path, "is missing (its parent is not an object)");
    auto it = _root.FindMember(path);
    if (it == _root.MemberEnd()) return true;
    if (given(_root, path) > 1) return fail(path, "is given twice");
    if (!it->value.IsArray() || it->value.Empty())
      return fail(path, "must be a list of course numbers");
    // Collected apart from *out, so the default list stays in place unless the whole new list
    // passes.
    std::vector<int> list;
    for (const auto& v : it->value.GetArray()) {
      // IsInt comes first because GetInt may be called only on an int.
      if (!v.IsInt() || v.GetInt() < 1 || v.GetInt() > AppConfig::kMaxCourse) {
        return fail(path, "must hold course numbers from 1 to 99");
      }
      // The range check and this one together keep the list to at most kMaxCourse entries, so the
      // nested scan stays short. [1, 3, 1] fails at its third entry.
      for (int seen : list) {
        if (seen == v.GetInt()) return fail(path, "names a course twice");
      }
      list.push_back(v.GetInt());
    }
    *out = std::move(list);
    return true;
  }

  // Returns false whatever happens, so callers can report and leave in one statement; a null
  // _error just drops the message.
  bool fail(const char* path, const char* what) {
    if (_error) *_error = _fileName + ": key \"" + path + "\" " + what;
    return false;
  }

 private:
  // Counts the members of that name, since FindMember stops at the first match and cannot reveal a
  // second. The object must really be one; callers check that beforehand.
  static size_t given(const rapidjson::Value& object, const std::string& key) {
    size_t n = 0;
    for (const auto& m : object.GetObject()) {
      n += m.name.GetStringLength() == key.size() &&
           key.compare(0, key.size(), m.name.GetString(), m.name.GetStringLength()) == 0;
    }
    return n;
  }

  const rapidjson::Value* find(const char* path) {
    const rapidjson::Value* v = &_root;
    std::string p(path);
    size_t start = 0;
    while (true) {
      // For "pages.terms.korean" the dots are found at 5 and 11, giving "pages", "terms" and
      // "korean"; with no dot left, substr takes the rest and the value found is the result.
      const size_t dot = p.find('.', start);
      const std::string part = p.substr(start, dot == std::string::npos ? dot : dot - start);
      if (!v->IsObject()) {
        fail(path, "is missing (its parent is not an object)");
        return nullptr;
      }
      auto it = v->FindMember(part.c_str());
      if (it == v->MemberEnd()) {
        fail(path, "is missing");
        return nullptr;
      }
      // Which one counts would be the parser's choice, not the author's.
      if (given(*v, part) > 1) {
        fail(path, "is given twice");
        return nullptr;
      }
      v = &it->value;
      if (dot == std::string::npos) return v;
      start = dot + 1;
    }
  }

  // Both are references: the document and the file name must outlive the Reader, and so must the
  // values find() returns.
  const rapidjson::Value& _root;
  const std::string& _fileName;
  std::string* _error;
};

}  // namespace

std::optional<AppConfig> AppConfig::parse(const std::string& text, const std::string& fileName,
                                          std::string* error) {
  rapidjson::Document doc;
  // Iterative: a file of deeply nested brackets must not exhaust the stack.
  doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  if (doc.HasParseError()) {
    if (error) {
      *error = fileName + ": not valid JSON at offset " + std::to_string(doc.GetErrorOffset()) +
               ": " + rapidjson::GetParseError_En(doc.GetParseError());
    }
    return std::nullopt;
  }
  Reader r(doc, fileName, error);
  AppConfig c;
  // The && chain stops at the first key that fails, so *error names that key and no later one
  // overwrites it.
  const bool ok =
      r.string("package_id", &c.packageId) && r.integer("version_code", &c.versionCode) &&
      r.string("pages.terms.korean", &c.termsPageKorean) &&
      r.string("pages.terms.english", &c.termsPageEnglish) &&
      r.string("pages.privacy.korean", &c.privacyPageKorean) &&
      r.string("pages.privacy.english", &c.privacyPageEnglish) &&
      r.string("servers.init", &c.initServer) && r.string("servers.report", &c.reportServer) &&
      r.string("store_page", &c.storePageTemplate) && r.optionalCourses("courses", &c.courses);
  if (!ok) return std::nullopt;
  // Driven by the table, so a new switch needs only its member and a row in switches(). An absent
  // key leaves the member's default.
  for (const Switch& s : switches()) {
    if (!r.optionalBool(s.key, &(c.*s.member))) return std::nullopt;
  }
  if (c.storePageTemplate.find("{id}") == std::string::npos || !isWebAddress(c.storePageTemplate)) {
    r.fail("store_page", "must be an http(s) address holding {id}");
    return std::nullopt;
  }
  return c;
}

std::optional<AppConfig> AppConfig::load(const std::string& path, std::string* error) {
  std::string text;
  std::string why;
  const engine::FileUtils::ReadStatus read =
      engine::FileUtils::readRegularFile(path, engine::limits::kTextFileBytes, text, &why);
  if (read != engine::FileUtils::ReadStatus::Ok) {
    if (error) *error = read == engine::FileUtils::ReadStatus::Missing ? path + ": cannot be read" : why;
    return std::nullopt;
  }
  // Running out of memory while parsing becomes an ordinary failure with a message; other
  // exceptions pass through.
  try {
    return parse(text, path, error);
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": no memory to read it";
    return std::nullopt;
  }
}

std::string AppConfig::onServer(const std::string& page) const {
  static const std::string kServer = "{server}";
  // "{server}/terms" becomes initServer followed by "/terms". The marker counts only at the very
  // start; any other page comes back unchanged.
  return page.compare(0, kServer.size(), kServer) == 0 ? initServer + page.substr(kServer.size())
                                                        : page;
}

const std::vector<AppConfig::Switch>& AppConfig::switches() {
  static const std::vector<Switch> kSwitches = {
      {"parental_gate", &AppConfig::parentalGate,
       "three number words to tap in order on a shuffled keypad before every page, store page, "
       "video channel and update the app would open"},
      {"tap_to_hear", &AppConfig::tapToHear,
       "a tap on a story page's text says the narration again, on game A's picture the word, "
       "on a picked-up tile its syllable, on game B's word button the word, on game C's phrase "
       "the phrase"},
      {"gentle_feedback", &AppConfig::gentleFeedback,
       "a wrong answer in games A, B and C makes the friend think instead of cry, says the "
       "chosen syllable or word and asks to try again (다시 해 볼까요?); after the second wrong "
       "try at an item the right answer pulses; game D's bomb keeps its blast"},
      {"progress_dots", &AppConfig::progressDots,
       "fourteen marks at the top of the course screen, story pages round and games starred, "
       "the current step highlighted"},
      {"learning_record", &AppConfig::learningRecord,
       "every answer, every step's start and end and every finished course kept in "
       "learning.sqlite of the data folder, on the device only (--learning-report)"},
      {"parent_view", &AppConfig::parentView,
       "a button of the home screen's settings popup opens, behind the parental gate, what "
       "the learning record says: syllable cards by state, words known and to practise, "
       "minutes a day, courses finished, a reset"},
      {"adaptive_review", &AppConfig::adaptiveReview,
       "game A asks first the words the learning record marks to practise"},
      {"offline_play", &AppConfig::offlinePlay,
       "with no network, or no answer from the server within 8 s, the home screen shows its "
       "start and settings buttons (no header icons, notices or popups) instead of the network "
       "notice; the next home screen with the network asks the server again"},
  };
  return kSwitches;
}

std::string AppConfig::storePage(const std::string& target) const {
  static const char* kHex = "0123456789ABCDEF";
  std::string encoded;
  // Unsigned, because isalnum must not get a negative value and the shift below needs a high half
  // from 0 to 15.
  for (unsigned char ch : target) {
    if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      encoded += static_cast<char>(ch);
    } else {
      // "&" is 0x26, so it becomes "%26"; a character of several UTF-8 bytes gets one such triple
      // for each byte.
      encoded += '%';
      encoded += kHex[ch >> 4];
      encoded += kHex[ch & 15];
    }
  }
  std::string page = storePageTemplate;
  const size_t at = page.find("{id}");
  // A config left at its defaults has an empty template, which gives an empty address here.
  if (at == std::string::npos) return std::string();
  return page.replace(at, 4, encoded);
}

const AppConfig& appConfig() {
  Current& c = current();
  if (!c.loaded) {
    // Set before the read, so a failed read is not repeated on each call: the defaults then stay
    // until setAppConfig() replaces them.
    c.loaded = true;
    const std::string text = engine::FileUtils::getInstance().readText(AppConfig::kAssetPath);
    std::string error;
    std::optional<AppConfig> parsed = AppConfig::parse(
        text, engine::FileUtils::getInstance().fullPath(AppConfig::kAssetPath), &error);
    if (parsed) {
      c.config = std::move(*parsed);
    } else {
      engine::log("%s", error.c_str());
    }
  }
  return c.config;
}

void setAppConfig(AppConfig config) {
  // Assigned in place: references handed out by appConfig() stay valid and show the new values,
  // but pointers into the old strings do not survive.
  current().config = std::move(config);
  current().loaded = true;
}

bool isWebAddress(const std::string& url) {
  size_t rest = 0;
  // Gives the length of the matched prefix, or 0 when it does not match. Only the address is
  // lowered, so the prefix must be in lower case.
  auto startsWith = [&url](const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
      if (i >= url.size() ||
          std::tolower(static_cast<unsigned char>(url[i])) != static_cast<unsigned char>(prefix[i]))
        return size_t{0};
    }
    return i;
  };
  rest = startsWith("https://");
  if (rest == 0) rest = startsWith("http://");
  if (rest == 0 || rest == url.size()) return false;
  const char first = url[rest];
  // One of these right after the scheme means the host is empty.
  if (first == '/' || first == '?' || first == '#') return false;
  for (unsigned char ch : url) {
    // Covers the space and the ASCII control characters. As ch is unsigned, bytes from 0x80 up
    // pass, so letters outside ASCII are accepted.
    if (ch <= 0x20 || ch == 0x7f) return false;
  }
  return true;
}

}  // namespace host
