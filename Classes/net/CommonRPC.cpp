/*
 * Asks the init server about this app, stores the answer in the shared Util object and makes sure
 * each picture it names lies in a local file before reporting the result through one callback. The
 * answer passes from requestInitData to onHttpInitResultData and readInitAnswer, which also fills
 * _downloadList with picture URLs. requestImageDownload then works through that list from the
 * front, one download at a time, with resultImageDownload removing the front entry and calling it
 * again. finish ends the exchange with true or false. The click, show and event reports are
 * separate posts whose results are not looked at.
 */
#include "Classes/net/CommonRPC.h"

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "Classes/app/JsonRead.h"
#include "Classes/app/Settings.h"
#include "Classes/app/Util.h"
#include "Classes/net/Parameter.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/Image.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/CheckedAllocator.h"
#include "engine/base/Log.h"
#include "engine/store/SettingsStore.h"
#include "host/AppConfig.h"

namespace {

// This path is joined to the configured initServer; the three advertise paths are joined to
// reportServer.
constexpr const char* kInitPath = "/rpc/mobile/other/main/init/v2";
constexpr const char* kClickPath = "/rpc/mobile/advertise/click";
constexpr const char* kShowPath = "/rpc/mobile/advertise/show";
constexpr const char* kEventPath = "/rpc/mobile/advertise/event";

// Iterative: an answer of deeply nested brackets must not exhaust the stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

using Value = engine::CheckedValue;

// At most CommonRPC::kMaxShownChars characters of a text a popup lays out; UTF-8 is cut between
// two characters.
std::string shown(std::string text, const char* what) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only first bytes are counted. The cut
    // therefore falls on the first byte of the first character too many: with two three-byte
    // characters and a limit of 1, it would come at i = 3 and leave the first one whole.
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
    if (++chars > CommonRPC::kMaxShownChars) {
      engine::log("onHttpInitResultData: %s of %zu bytes cut to %zu characters", what,
                  text.size(), CommonRPC::kMaxShownChars);
      text.resize(i);
      break;
    }
  }
  return text;
}

// Absent fields become "" or 0, so the record is always complete. The caller decides by img_url
// whether it can be used.
EventInfo readEvent(const Value& v) {
  EventInfo e;
  e.tbl_key = json::stringOr(v, "tbl_key", "");
  e.event_name = json::stringOr(v, "event_name", "");
  e.interval = json::floatOf(v, "interval", 0);
  e.event_link = json::stringOr(v, "event_link", "");
  e.img_url = json::stringOr(v, "img_url", "");
  e.btn_text = shown(json::stringOr(v, "btn_text", ""), "an event's btn_text");
  e.fix_date = json::floatOf(v, "fix_date", 0);
  return e;
}

PopupInfo readPopup(const Value& v) {
  PopupInfo p;
  p.view_order = json::exactIntOf(v, "view_order", 0);
  p.package = json::stringOr(v, "package", "");
  // The package stands in only when the key is absent; an apple_id that is present but empty stays
  // empty.
  p.apple_id = json::member(v, "apple_id") ? json::stringOr(v, "apple_id", "") : p.package;
  p.img_text = shown(json::stringOr(v, "img_text", ""), "a promotion's img_text");
  p.img_url = json::stringOr(v, "img_url", "");
  p.img = json::stringOr(v, "img", "");
  p.fix_date = json::floatOf(v, "fix_date", 0);
  return p;
}

// The array under `key`, or null; elements that are not objects are left to the caller.
const Value* readArray(const engine::CheckedDocument& root, const char* key) {
  // A missing key and a value of another type both give null, and the caller then leaves its
  // earlier list as it was.
  const Value* v = json::member(root, key);
  return v && v->IsArray() ? v : nullptr;
}

// What keeps `bytes` from being a picture the game stores and shows, or "": a PNG or JPEG by its
// header, not too large to keep, and no larger than the screen it is drawn in.
std::string pictureProblem(const std::string& bytes) {
  if (bytes.size() > CommonRPC::kMaxPictureBytes) {
    return std::to_string(bytes.size()) + " bytes, more than allowed";
  }
  // The size is taken from the header alone, so an oversized picture is turned down without its
  // pixels being decoded.
  const auto header =
      engine::Image::readHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!header) return "not a PNG or JPEG";
  // One side over its limit is enough to refuse; a picture of exactly the maximum width and height
  // passes.
  if (header->width > CommonRPC::kMaxPictureWidth || header->height > CommonRPC::kMaxPictureHeight) {
    return std::to_string(header->width) + "x" + std::to_string(header->height) +
           " is larger than the " + std::to_string(CommonRPC::kMaxPictureWidth) + "x" +
           std::to_string(CommonRPC::kMaxPictureHeight) + " it is drawn in";
  }
  return "";
}

bool acceptablePicture(const std::string& url, const std::string& body) {
  const std::string problem = pictureProblem(body);
  if (!problem.empty()) engine::log("picture %s: %s, not stored", url.c_str(), problem.c_str());
  return problem.empty();
}

// Whether the file kept for `url` is a picture the game shows. One that is not (kept by an
// older version, or put there) would leave its popup without a picture, its close button under
// the one that opens the page: it is fetched again.
bool keptPictureShows(const std::string& url, const std::string& file) {
  std::string bytes;
  std::string problem;
  // After a successful read the check of the bytes decides. With any other status, the text the
  // read itself put in problem does.
  if (engine::FileUtils::readRegularFile(file, CommonRPC::kMaxPictureBytes + 1, bytes, &problem) ==
      engine::ReadStatus::Ok) {
    problem = pictureProblem(bytes);
  }
  if (problem.empty()) return true;
  engine::log("picture %s: the file kept for it is no picture to show (%s), fetched again",
              url.c_str(), problem.c_str());
  return false;
}

// The URL for a log line: a NUL would end the line there, other control bytes would garble it.
std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // control bytes, whereas here UTF-8 text passes unchanged. A newline becomes the four
    // characters \x0a.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void logLeftOut(const char* list, size_t left) {
  if (left > 0) {
    engine::log("onHttpInitResultData: %s: %zu entries past the first %zu left out", list, left,
                CommonRPC::kMaxEntries);
  }
}

std::string endpoint(const std::string& base, const char* path) {
  return base + path;
}

}  // namespace

CommonRPC* CommonRPC::_instance = nullptr;

CommonRPC* CommonRPC::getInstance() {
  if (!_instance) {
    _instance = new CommonRPC();
    // Before any picture it fetches is shown: the data folder's pictures are outside data,
    // whoever put them there.
    engine::TextureCache::getInstance().limitDownloads(
        {kMaxPictureWidth, kMaxPictureHeight, kMaxPicturePixelBytes});
  }
  return _instance;
}

// The callback is stored before the request goes out, because finish calls whatever _callback
// holds when the exchange ends.
void CommonRPC::startNetwork(std::function<void(bool)> callback) {
  _callback = std::move(callback);
  requestInitData();
}

// Sends nothing. An exchange already under way reports to the new callback, since finish reads
// _callback only at the end.
void CommonRPC::setCallback(std::function<void(bool)> callback) {
  _callback = std::move(callback);
}

void CommonRPC::requestInitData() {
  Util* util = Util::getInstance();
  Parameter p;
  p.putData("package_name", util->getPackageID());
  p.putData("os", util->getOS());
  engine::HttpClient& client = engine::HttpClient::getInstance();
  // The lambda captures this, so the object must still exist when the answer arrives.
  _requests.add(client.post(endpoint(host::appConfig().initServer, kInitPath), p.makeParameters(),
                            [this, &client](const engine::HttpResponse& response) {
                              onHttpInitResultData(&client, &response);
                            }));
}

// Only a failed request or a nearly empty body reports false here. An answer that is too large, is
// not JSON or runs out of memory is logged, and the exchange goes on to the pictures, with Util
// keeping the values it had.
void CommonRPC::onHttpInitResultData(engine::HttpClient*, const engine::HttpResponse* response) {
  if (!response || !response->succeeded) {
    finish(false);
    return;
  }
  const std::string& text = response->body;
  if (text.size() > kMaxAnswerBytes) {
    engine::log("onHttpInitResultData: an answer of %zu bytes, more than the limit of %zu; not read",
                text.size(), kMaxAnswerBytes);
  } else {
    engine::log(">>>>> %s , RPC_RESULT : %s", "onHttpInitResultData", text.c_str());
    // A bare {} or [] is two bytes long and counts as no answer.
    if (text.size() <= 2) {
      finish(false);
      return;
    }
    // Memory can also run out partway through, in which case the fields already written stay and
    // the pictures queued so far are still fetched.
    try {
      readInitAnswer(text);
    } catch (const std::bad_alloc&) {
      engine::log("onHttpInitResultData: no memory to read an answer of %zu bytes", text.size());
    }
  }
  requestImageDownload();
}

void CommonRPC::readInitAnswer(const std::string& text) {
  // The checking parse first: a broken answer must leave every field as it was.
  {
    engine::CheckedReader reader;
    rapidjson::BaseReaderHandler<> ignore;
    rapidjson::StringStream stream(text.c_str());
    // The stream ends at the first NUL, so text after one would go unchecked; such an answer is
    // refused before parsing.
    if (text.find('\0') != std::string::npos ||
        reader.Parse<kParseFlags>(stream, ignore).IsError()) {
      engine::log("onHttpInitResultData: the answer is not JSON");
      return;
    }
  }
  // The in-place parse writes into its input and leaves the document's strings pointing there. It
  // needs a writable copy ending in NUL that outlives doc, hence the declaration before it.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  engine::CheckedDocument doc;
  doc.ParseInsitu<kParseFlags>(buffer.data());
  // Valid JSON whose root is not an object, such as [1], stops here with nothing changed.
  if (doc.HasParseError() || !doc.IsObject()) return;

  Util* util = Util::getInstance();
  util->_popupPeriodHours = json::exactIntOf(doc, "popup_period", 0);
  util->_serverTime = json::floatOf(doc, "time", 0);

  // Without status_info the earlier values stay. When it is there, a missing use_youtube or
  // use_home_apps counts as 1, while a missing version_code or active counts as 0.
  if (const Value* status = json::member(doc, "status_info")) {
    util->_latestVersionCode = json::exactIntOf(*status, "version_code", 0);
    util->_serviceActive = json::exactIntOf(*status, "active", 0);
    util->_useYoutube = json::exactIntOf(*status, "use_youtube", 1);
    util->_useHomeApps = json::exactIntOf(*status, "use_home_apps", 1);
    util->_maintenanceDate = json::stringOr(*status, "maintenance_date", "");
  }

  const Value* youtube = json::member(doc, "youtube_info");
  // An empty object is treated like a missing one, so the earlier link and icon stay.
  if (youtube && youtube->IsObject() && youtube->MemberCount() > 0) {
    util->_youtubeLink = json::stringOr(*youtube, "link", "");
    util->_youtubeIconUrl = json::stringOr(*youtube, "img", "");
    if (!util->_youtubeIconUrl.empty()) _downloadList.push_back(util->_youtubeIconUrl);
  }

  const Value* more = json::member(doc, "more_info");
  if (more && more->IsObject() && more->MemberCount() > 0) {
    util->_homeAppsTarget = json::stringOr(*more, "package", "");
    util->_homeAppsIconUrl = json::stringOr(*more, "icon", "");
    if (!util->_homeAppsIconUrl.empty()) _downloadList.push_back(util->_homeAppsIconUrl);
  }

  engine::SettingsStore& store = engine::SettingsStore::getInstance();
  // Has to follow the reading of "time", because the stamps are judged against the server's clock.
  settings::forgetPassedEventStamps(util->_serverTime);
  if (const Value* events = readArray(doc, "event_info")) {
    // Cleared only once an array is found: an empty array removes all events, a missing one keeps
    // them.
    util->_eventList.clear();
    size_t taken = 0;
    size_t left = 0;
    for (const Value& v : events->GetArray()) {
      if (!v.IsObject()) {
        engine::log("onHttpInitResultData: an event_info entry is not an object, skipped");
        continue;
      }
      // Goes on counting instead of breaking off, so the log can say how many were left out. With
      // kMaxEntries + 3 entries that all have a picture, left ends at 3.
      if (taken == kMaxEntries) {
        ++left;
        continue;
      }
      EventInfo e = readEvent(v);
      // The first nonzero fix_date wins, with events read before promotions, and a value already
      // set is kept. An entry dropped below for lack of a picture can still supply it.
      if (util->_popupSettingTime == 0) util->_popupSettingTime = e.fix_date;
      if (e.img_url.empty()) continue;
      // Hidden events count towards the limit too, which is why the length of _eventList would not
      // do as the counter.
      ++taken;
      // Queued before the hidden check, so the picture of an event that is still hidden is fetched
      // as well.
      _downloadList.push_back(e.img_url);
      const float hiddenUntil = store.getFloat(settings::eventKey(e.tbl_key, e.fix_date),
                                               settings::kEventHiddenUntilDefault);
      // A stamp of 0 or less hides nothing. With a stamp of 500, the event is still hidden at
      // server time 500 and returns once the time is greater.
      if (hiddenUntil <= 0 || util->_serverTime > hiddenUntil) {
        util->_eventList.push_back(std::move(e));
      }
    }
    logLeftOut("event_info", left);
  }

  if (const Value* popups = readArray(doc, "popup_list")) {
    util->_popupList.clear();
    size_t left = 0;
    for (const Value& v : popups->GetArray()) {
      if (!v.IsObject()) {
        engine::log("onHttpInitResultData: a popup_list entry is not an object, skipped");
        continue;
      }
      // The list itself serves as the counter here, since every promotion with both picture fields
      // is kept.
      if (util->_popupList.size() == kMaxEntries) {
        ++left;
        continue;
      }
      PopupInfo p = readPopup(v);
      if (util->_popupSettingTime == 0) util->_popupSettingTime = p.fix_date;
      if (p.img.empty() || p.img_url.empty()) continue;
      // The URL must be taken before the move on the next line empties p.
      _downloadList.push_back(p.pictureUrl());
      util->_popupList.push_back(std::move(p));
    }
    logLeftOut("popup_list", left);
  }

  // The list may also come from an earlier answer, when this one has no popup_list array.
  if (!util->_popupList.empty()) util->savePopupInfo();
}

// Skips entries whose file is already good and starts at most one download, leaving its URL at the
// front for resultImageDownload. An empty list, including one from an answer that names no
// pictures, ends the exchange with true.
void CommonRPC::requestImageDownload() {
  while (!_downloadList.empty()) {
    const std::string url = _downloadList.front();
    std::string refused;
    const std::string file = Util::getImagePath(url, &refused);
    // A URL that gives no file name costs only its popups; the loop then drops it and continues.
    if (file.empty()) {
      engine::log("picture %s: no file may be named after it (%s), skipped",
                  printable(url).c_str(), refused.c_str());
      leaveOutPopupsOf(url);
    } else if (!engine::FileUtils::getInstance().exists(file) || !keptPictureShows(url, file)) {
      // A URL queued twice is downloaded once if the first copy was stored, because the second
      // then finds its file.
      engine::HttpClient& client = engine::HttpClient::getInstance();
      _requests.add(client.get(url, [this, &client](const engine::HttpResponse& response) {
        resultImageDownload(&client, &response);
      }));
      return;
    }
    _downloadList.pop_front();
  }
  finish(true);
}

void CommonRPC::resultImageDownload(engine::HttpClient*, const engine::HttpResponse* response) {
  // Reading the front of an empty list is undefined, so this goes straight to the end of the walk.
  if (_downloadList.empty()) {
    requestImageDownload();
    return;
  }
  const std::string url = _downloadList.front();
  // A failed transfer, unlike a refused picture, ends the whole exchange with false. The URL stays
  // at the front, so the next walk begins with it.
  if (!response || !response->succeeded) {
    finish(false);
    return;
  }
  const std::string file = Util::getImagePath(url);
  // A body the engine will not show is never stored (it would be kept for ever as "already
  // downloaded"), and written whole or not at all for the same reason; either way its popups
  // are left out and the init goes on, as for a picture that cannot be written.
  if (!acceptablePicture(url, response->body)) {
    leaveOutPopupsOf(url);
  } else if (!file.empty() && !engine::FileUtils::writeFileAtomically(file, response->body)) {
    engine::log("picture %s: cannot be written to %s", url.c_str(), file.c_str());
    leaveOutPopupsOf(url);
  }
  _downloadList.pop_front();
  requestImageDownload();
}

// Searches both lists, since an event and a promotion may share a picture. The header icons' URLs
// in Util are not touched.
void CommonRPC::leaveOutPopupsOf(const std::string& url) {
  Util* util = Util::getInstance();
  std::vector<EventInfo>& events = util->_eventList;
  std::vector<PopupInfo>& popups = util->_popupList;
  const size_t before = events.size() + popups.size();
  // remove_if keeps the remaining events in their order, on which the menu relies when it shows
  // the first pending one.
  events.erase(std::remove_if(events.begin(), events.end(),
                              [&](const EventInfo& e) { return e.img_url == url; }),
               events.end());
  popups.erase(std::remove_if(popups.begin(), popups.end(),
                              [&](const PopupInfo& p) { return p.pictureUrl() == url; }),
               popups.end());
  // With 3 events and 2 promotions before, and 2 and 1 after, this gives 5 - 2 - 1 = 2.
  const size_t left = before - events.size() - popups.size();
  if (left > 0) engine::log("picture %s: not stored, %zu popup(s) left out", url.c_str(), left);
}

// The action selects both the path and the key under which target is sent; the other fields are
// the same for either.
void CommonRPC::setUserAction(const std::string& action, const std::string& package,
                              const std::string& os, const std::string& country, int home, int list,
                              int banner, int popup, const std::string& target) {
  Parameter p;
  p.putData("package", package);
  p.putData("os", os);
  p.putData("country", country);
  p.putData("home", home);
  p.putData("list", list);
  p.putData("banner", banner);
  p.putData("popup", popup);
  const char* path = nullptr;
  if (action == "click") {
    p.putData("click_package", target);
    path = kClickPath;
  } else if (action == "show") {
    p.putData("popup_package", target);
    path = kShowPath;
  } else {
    // An unknown action sends nothing, so path is never null at the post below.
    return;
  }
  // No handler is passed and the request is not added to _requests, so a failed report goes
  // unnoticed here.
  engine::HttpClient::getInstance().post(endpoint(host::appConfig().reportServer, path),
                                         p.makeParameters());
}

// The type goes out as given, without the check that setUserAction makes on its action.
void CommonRPC::setEventAction(const std::string& package, const std::string& os,
                               const std::string& country, const std::string& type,
                               const std::string& event_name) {
  Parameter p;
  p.putData("package", package);
  p.putData("os", os);
  p.putData("country", country);
  p.putData("type", type);
  p.putData("event_name", event_name);
  engine::HttpClient::getInstance().post(endpoint(host::appConfig().reportServer, kEventPath),
                                         p.makeParameters());
}

void CommonRPC::finish(bool ok) {
  // A copy: the callback may start the next request and replace _callback while it runs.
  const std::function<void(bool)> callback = _callback;
  // Calling an empty std::function throws, so an exchange without a callback ends silently.
  if (callback) callback(ok);
}
