/*
 * Serves init answers, pictures, report endpoints and statistics pages over HTTP from one State
 * object that the handler threads share. start() fills a State, binds the port and keeps it; a
 * request then enters handle(), waits for the load and is routed by method and path to init(),
 * report(), stats() or picture(). An accepted report is answered from the store's callback, the
 * other routes straight away. After the load the answers, pictures and store pointer are read
 * without a lock, so nothing may replace them while requests run; the cache of init answers does
 * change and has its own mutex.
 */
#include "server/Server.h"

#include <arpa/inet.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "server/Answers.h"
#include "server/FileWalk.h"
#include "server/FormBody.h"
#include "server/ReportStore.h"
#include "server/StartChecks.h"

namespace hangulserver {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInitPath = "/rpc/mobile/other/main/init/v2";

// A file ready to send. The tag is computed at load, so a request costs no hashing.
struct Picture {
  std::string bytes;
  std::string type;
  std::string etag;
};

// A strong validator of the bytes (FNV-1a, 64 bits): caches ask again with If-None-Match.
std::string etagOf(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  // Sixteen hex digits, two quotes and the final zero make 19 bytes, so 24 are enough. The quotes
  // are part of the tag, as HTTP writes it, and picture() compares the header with the quoted
  // form.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
  return text;
}

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Every picture below `dir` by its URL path ("/event/event_01.png"), and the pages the app
// opens for the parents ("/pages/ko/privacy.html"), read once: a request's path is only looked
// up, never opened.
std::map<std::string, Picture> readPictures(const std::string& dir) {
  std::map<std::string, Picture> pictures;
  forEachFile(dir, [&](const fs::path& path, const fs::path& relative) {
    const std::string ext = path.extension().string();
    // The extension is compared as written, so ".PNG" is not taken. A file of another type stays
    // out of the map, and its path gets 404 from picture().
    const char* type = ext == ".png"                     ? "image/png"
                       : ext == ".jpg" || ext == ".jpeg" ? "image/jpeg"
                       : ext == ".html"                  ? "text/html; charset=utf-8"
                                                         : nullptr;
    if (!type) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    // generic_string() separates folders with '/' on any platform, as a URL path does.
    pictures["/" + relative.generic_string()] = {data, type, etagOf(data)};
  });
  return pictures;
}

// Accepts an optional '-' and digits, at most 10 characters in total, so std::stoll cannot
// overflow on an accepted value. "-5" is read from index 1 and passes; "-" alone is read from
// index 0 and fails on the sign; "" fails because i already equals the size.
bool isInteger(const std::string& s) {
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  if (i == s.size() || s.size() > 10) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// The keys each report must carry, and which of them are numbers.
struct ReportShape {
  std::vector<const char*> texts;
  std::vector<const char*> numbers;
};

// The map's keys are also the last path segments handle() accepts as reports, so a kind added here
// gets its endpoint too. Built on first use and constant afterwards, which lets the handler
// threads share it.
const std::map<std::string, ReportShape>& reportShapes() {
  static const std::map<std::string, ReportShape> shapes = {
      {"click",
       {{"package", "os", "country", "language", "click_package"},
        {"home", "list", "banner", "popup"}}},
      {"show",
       {{"package", "os", "country", "language", "popup_package"},
        {"home", "list", "banner", "popup"}}},
      {"event", {{"package", "os", "country", "language", "type", "event_name"}, {}}},
  };
  return shapes;
}

// Stops at the first key that fails and names it in *error. Texts need only be present and may be
// empty; a missing number gets the same message as a malformed one. The kind must be in
// reportShapes(), because at() throws otherwise; handle() tests that before it calls report().
bool checkReport(const std::string& kind, const std::map<std::string, std::string>& fields,
                 std::string* error) {
  const ReportShape& shape = reportShapes().at(kind);
  for (const char* key : shape.texts) {
    if (!fields.count(key)) {
      *error = std::string("key \"") + key + "\" is missing";
      return false;
    }
  }
  for (const char* key : shape.numbers) {
    const auto it = fields.find(key);
    if (it == fields.end() || !isInteger(it->second)) {
      *error = std::string("key \"") + key + "\" must be an integer";
      return false;
    }
  }
  return true;
}

bool isLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// For a query value: unreserved characters as they are, every other byte escaped.
std::string percentEncode(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // The high four bits choose the first digit and the low four the second: '/' is 0x2F, so c
      // >> 4 is 2, c & 15 is 15, and "%2F" is written.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The host of a Host header or of an address ("[::1]:2021" -> "::1", "a.example:80" ->
// "a.example"), in lower case.
std::string hostPart(const std::string& authority) {
  std::string h = authority;
  const size_t scheme = h.find("://");
  if (scheme != std::string::npos) h = h.substr(scheme + 3);
  h = h.substr(0, h.find_first_of("/?#"));
  // An IPv6 address has colons of its own, so it is taken from between the brackets instead of
  // being cut at the first colon.
  if (!h.empty() && h[0] == '[') {
    const size_t end = h.find(']');
    return lowerCase(end == std::string::npos ? h : h.substr(1, end - 1));
  }
  return lowerCase(h.substr(0, h.find(':')));
}

// Compares without stopping at the first difference, so timing tells nothing about the token.
bool sameSecret(const std::string& a, const std::string& b) {
  // A difference in length counts before the loop, so an `a` that is a prefix of `b` still fails.
  // Bytes of `a` past the end of `b` are compared with 0, which keeps the index inside `b`. Two
  // empty strings are equal, so a caller must rule out an empty secret first.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  }
  return diff == 0;
}

// Escapes for element text and for quoted attribute values, hence both quote characters. Input
// characters are taken one by one, so the '&' of an entity just written is not escaped again.
std::string html(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// What one run of the server owns. It must stay at one address while it runs: the HTTP handler,
// the log function, the store callbacks and the loader thread keep plain pointers to it.
struct Server::State {
  ServerOptions options;
  Answers answers;
  PictureOf pictureOf;
  std::map<std::string, Picture> pictures;
  // Lower case and without a port, the form hostPart() gives for the lookup.
  std::set<std::string> statsNames;  // host names /stats answers under
  std::string url;
  // Handed to the answers when init() makes them; the same as url unless the options name another
  // address.
  std::string publicUrl;
  int port = 0;

  // Set once the answers, pictures and store are read (or failed to be); handlers wait for it.
  std::mutex loadMutex;
  std::condition_variable loadChanged;
  // Goes from false to true once per State and not back.
  bool loaded = false;
  std::string loadError;  // empty: everything is there

  // Init answers as last made, by situation, package and language: made again once a second
  // for their "time".
  struct Made {
    // -1 equals no current second, so a new entry is filled on its first use.
    int64_t second = -1;
    // Shared, so a request keeps its text after the entry is replaced or the map cleared. Null
    // means that there is no answer for the package and language, which is remembered for the rest
    // of the second as well.
    std::shared_ptr<const std::string> body;
    std::string etag;
  };
  // Guards `made` and the entries in it.
  std::mutex madeMutex;
  // The key is package, newline, language. The situation is not in it because it is the same for
  // the whole run.
  std::map<std::string, Made> made;

  std::unique_ptr<ReportStore> store;
  HttpServer http;  // after the store: stopped, and so destroyed, first

  // Called from handler threads, the loader and the store's writer thread. Nothing here makes them
  // take turns, so options.log has to cope with calls at the same time.
  void log(const std::string& line) const {
    if (options.log) {
      options.log(line);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }

  // Answers, pictures and store, as the options say. False with *error.
  bool load(std::string* error);
  void finishLoad(std::string error);
  // Waits for the load; false (with a 503 answer) when it failed.
  bool waitForLoad(HttpResponse* res);
  void handle(HttpRequest req, const HttpReply& reply);
  HttpResponse init(const HttpRequest& req);
  void report(const std::string& kind, const HttpRequest& req, const HttpReply& reply);
  HttpResponse picture(const HttpRequest& req) const;
  HttpResponse stats(const HttpRequest& req, bool json);
  // Null when the statistics may be shown to this request, else the refusal.
  std::optional<HttpResponse> statsRefused(const HttpRequest& req) const;
  std::string picturePath(const std::map<std::string, std::string>& of,
                          const std::string& name) const;
  // The request comes from a page origin the server lets call it (CORS).
  bool originAllowed(const HttpRequest& req) const;
  void addCors(const HttpRequest& req, HttpResponse* res) const;
  std::string statsHtml(const Stats& stats, size_t page, const std::string& token) const;
  std::string statsJson(const Stats& stats, size_t page) const;
};

// Every path replies once: the failed load and the reports return early, and the other branches
// fill `res` for the common ending. The order of the branches matters, since the picture branch
// takes whatever GET or HEAD the ones above it left.
void Server::State::handle(HttpRequest req, const HttpReply& reply) {
  HttpResponse res;
  if (!waitForLoad(&res)) {
    reply(std::move(res));
    return;
  }
  const bool get = req.method == "GET" || req.method == "HEAD";
  // With no allowed origins an OPTIONS request falls through to the branches below, which answer
  // 405.
  if (req.method == "OPTIONS" && !options.allowedOrigins.empty()) {
    // A browser asks before a request it may not send on its own (a POST with other headers).
    res.status = originAllowed(req) ? 204 : 403;
    res.set("Access-Control-Allow-Methods", "GET, POST");
    res.set("Access-Control-Allow-Headers", "Content-Type");
    res.set("Access-Control-Max-Age", "600");
  } else if (req.path == kInitPath) {
    res = req.method == "POST" ? init(req) : HttpResponse::text(405, "POST only");
  } else if (req.path.rfind("/rpc/mobile/advertise/", 0) == 0 &&
             reportShapes().count(req.path.substr(22))) {
    if (req.method != "POST") {
      res = HttpResponse::text(405, "POST only");
    } else {
      // The prefix "/rpc/mobile/advertise/" has 22 characters, so "/rpc/mobile/advertise/click"
      // leaves "click". The condition tests the prefix before it cuts, because substr() throws on
      // a path shorter than 22.
      const std::string kind = req.path.substr(22);
      // The request is captured by value: the answer comes from the store's writer thread, perhaps
      // after handle() has returned, and addCors() still needs the Origin header then.
      report(kind, req, [this, req, reply](HttpResponse r) {
        addCors(req, &r);
        reply(std::move(r));
      });
      return;
    }
  } else if (get && (req.path == "/stats" || req.path == "/stats.json")) {
    res = stats(req, req.path == "/stats.json");
  } else if (get) {
    res = picture(req);
  } else {
    res = HttpResponse::text(405, "GET, HEAD or POST only");
  }
  res.headOnly = req.method == "HEAD";
  addCors(req, &res);
  reply(std::move(res));
}

// Vary is set even when the origin gets no permission: the answer depends on Origin, and a shared
// cache must not give one origin's copy to another. The permission header can name a single
// origin, so it repeats the one that asked instead of listing the allowed ones.
void Server::State::addCors(const HttpRequest& req, HttpResponse* res) const {
  if (options.allowedOrigins.empty()) return;
  res->set("Vary", "Origin");
  if (originAllowed(req)) res->set("Access-Control-Allow-Origin", req.header("origin"));
}

bool Server::State::originAllowed(const HttpRequest& req) const {
  const std::string origin = req.header("origin");
  for (const std::string& allowed : options.allowedOrigins) {
    if (!origin.empty() && origin == allowed) return true;
  }
  return false;
}

// The answers come first because the situation is looked up in them. Success is told by the return
// value, not by *error: when the store falls back to memory, the text of the first failure is
// still in *error.
bool Server::State::load(std::string* error) {
  if (!answers.load(options.answersDir, error)) return false;
  if (!answers.hasSituation(options.answer)) {
    *error = noSuchSituation(options);
    return false;
  }
  pictureOf = answers.pictures();
  pictures = readPictures(options.picturesDir);
  const StoreOpener open = options.openStore ? options.openStore : openSqliteStore;
  store = open(options.dbPath, error);
  if (!store && options.storeInMemoryOnFailure) {
    log("hangul-server: " + *error + "; reports kept in memory for this run");
    store = openSqliteStore(":memory:", error);
  }
  return store != nullptr;
}

// Releases the requests held in waitForLoad(); an empty error means success. It has to run after a
// failed load too, or those requests would wait forever. Both sides take loadMutex, which also
// makes what load() wrote visible to the handler threads.
void Server::State::finishLoad(std::string error) {
  if (!error.empty()) log("hangul-server: cannot serve: " + error);
  std::lock_guard<std::mutex> lock(loadMutex);
  loaded = true;
  loadError = std::move(error);
  loadChanged.notify_all();
}

bool Server::State::waitForLoad(HttpResponse* res) {
  std::unique_lock<std::mutex> lock(loadMutex);
  // The condition is tested before sleeping, so a request that comes after notify_all() does not
  // wait, and a spurious wake-up goes back to sleep.
  loadChanged.wait(lock, [this] { return loaded; });
  if (loadError.empty()) return true;
  *res = HttpResponse::text(503, "the server cannot serve: " + loadError);
  return false;
}

// A missing package_name or language is passed on as an empty string, while a body that does not
// decode gets 400. The text comes from `made` when it was built in the current second, else it is
// built now.
HttpResponse Server::State::init(const HttpRequest& req) {
  std::string error;
  const auto form = decodeForm(req.body, &error);
  if (!form) {
    log("hangul-server: bad init request: " + error);
    return HttpResponse::text(400, error);
  }
  const auto field = [&form](const char* key) {
    const auto it = form->find(key);
    return it == form->end() ? std::string() : it->second;
  };
  const std::string package = field("package_name"), language = field("language");
  const int64_t now = nowMs();
  std::shared_ptr<const std::string> body;
  std::string etag;
  {
    // The newline keeps the parts apart; without it "ab" with "c" and "a" with "bc" would share an
    // entry.
    const std::string key = package + '\n' + language;
    std::lock_guard<std::mutex> lock(madeMutex);
    // Keeps the map at 1024 entries or fewer whatever names clients send. Clearing costs little,
    // since an entry serves for one second anyway, and a key already present does not cause it.
    if (made.size() >= 1024 && !made.count(key)) made.clear();  // packages nobody ships
    Made& m = made[key];
    if (m.second != now / 1000) {
      // Built under the lock, so that requests of the same second wait for one text and then share
      // it. Times 5000 and 5999 ms both give second 5 and use the same text; 6000 ms gives 6 and
      // builds a new one.
      const auto text = answers.answer(options.answer, package, language, publicUrl, now);
      m.second = now / 1000;
      m.body = text ? std::make_shared<const std::string>(*text) : nullptr;
      m.etag = text ? etagOf(*text) : "";
    }
    body = m.body;
    etag = m.etag;
  }
  if (!body) return HttpResponse::text(404, "no answer for this package and language");
  HttpResponse res = HttpResponse::text(200, *body, "application/json");
  // The same for every device of a package and language: a cache in front may keep it for
  // a few seconds (its "time" is read as a float of milliseconds, minutes apart anyway).
  res.set("Cache-Control", "public, max-age=5");
  res.set("ETag", etag);
  // Replaces the 200 but leaves body and headers as they are. The 400 and 404 answers have
  // returned above and keep their own status.
  if (options.initStatus != 0) res.status = options.initStatus;
  res.cutHalfway = options.dropMidBody;
  return res;
}

// Replies once on each path: 403 or 400 directly, else 200 or 503 from the store's callback. The
// 200 waits for the commit, so a client that gets "{}" has its report stored. A request without an
// Origin header passes the first test, as apps send none.
void Server::State::report(const std::string& kind, const HttpRequest& req,
                           const HttpReply& reply) {
  if (req.hasHeader("origin") && !originAllowed(req)) {
    log("hangul-server: a " + kind + " report from the page origin " + req.header("origin") +
        " was refused");
    reply(HttpResponse::text(403, "reports are taken from this server's own pages only"));
    return;
  }
  std::string error;
  auto fields = decodeForm(req.body, &error);
  // The || stops at a failed decode, so checkReport() is not given an empty optional.
  if (!fields || !checkReport(kind, *fields, &error)) {
    log("hangul-server: bad " + kind + " report: " + error);
    reply(HttpResponse::text(400, error));
    return;
  }
  Report r;
  r.kind = kind;
  r.receivedMs = nowMs();
  r.fields = std::move(*fields);
  // Kind and reply are copied into the callback because it runs on the store's writer thread, when
  // this call may be over.
  store->add(std::move(r), [this, kind, reply](bool kept, const std::string& why) {
    if (!kept) {
      log("hangul-server: a " + kind + " report was not kept: " + why);
      reply(HttpResponse::text(503, "the report was not kept"));
      return;
    }
    reply(HttpResponse::text(200, "{}", "application/json"));
  });
}

// Looks the path up in the map filled at load, so files added later are not found until the next
// start. The picture to be missed may be named with or without its leading slash.
HttpResponse Server::State::picture(const HttpRequest& req) const {
  const auto it = pictures.find(req.path);
  if (it == pictures.end() || req.path == "/" + options.missingPicture ||
      req.path == options.missingPicture) {
    return HttpResponse::text(404, "no such picture");
  }
  const Picture& p = it->second;
  HttpResponse res;
  res.set("ETag", p.etag);
  res.set("Cache-Control", "public, max-age=3600");
  // Tested after the headers are set, so the 304 carries the tag and lifetime with which a cache
  // renews its copy. The header has to be this one tag, quotes included; anything else gets the
  // full picture.
  if (req.header("if-none-match") == p.etag) {
    res.status = 304;
    return res;
  }
  res.body = p.bytes;
  res.set("Content-Type", p.type);
  return res;
}

// Tests the host name, then loopback, then the token. The name comes first because a browser on
// this machine also connects from loopback, so the address alone would not tell a foreign page's
// request from the owner's.
std::optional<HttpResponse> Server::State::statsRefused(const HttpRequest& req) const {
  const std::string host = hostPart(req.header("host"));
  // An address written out is not a name a page's owner could point elsewhere.
  unsigned char address[16];
  const bool literal = inet_pton(AF_INET, host.c_str(), address) == 1 ||
                       inet_pton(AF_INET6, host.c_str(), address) == 1;
  if (!literal && !statsNames.count(host)) {
    return HttpResponse::text(421, "the statistics answer under this server's own names only");
  }
  const bool forwarded =
      req.hasHeader("x-forwarded-for") || req.hasHeader("forwarded") || req.hasHeader("x-real-ip");
  // A proxy on this machine connects from loopback on behalf of clients elsewhere, so its headers
  // send the request on to the token test.
  if (isLoopback(req.remoteAddress) && !forwarded) return std::nullopt;
  // With no token configured the comparison must be skipped: a request that gives none would have
  // an empty string equal to it.
  if (!options.statsToken.empty()) {
    std::string given;
    if (auto query = decodeForm(req.query, nullptr)) {
      const auto it = query->find("token");
      if (it != query->end()) given = it->second;
    }
    // A Bearer header wins over the token in the query. "Bearer " has 7 characters, and the rest
    // is the token.
    const std::string auth = req.header("authorization");
    if (auth.rfind("Bearer ", 0) == 0) given = auth.substr(7);
    if (sameSecret(given, options.statsToken)) return std::nullopt;
  }
  return HttpResponse::text(403, "statistics are for this machine only");
}

// Pages count from 1 in the URL and from 0 in the store, hence page - 1. A page that is absent,
// malformed, zero or negative becomes 1: "0" and "-3" pass isInteger() but fail the test for > 0.
HttpResponse Server::State::stats(const HttpRequest& req, bool json) {
  if (auto refused = statsRefused(req)) return *refused;
  size_t page = 1;
  std::string token;
  if (auto query = decodeForm(req.query, nullptr)) {
    const auto p = query->find("page");
    if (p != query->end() && isInteger(p->second) && std::stoll(p->second) > 0) {
      page = static_cast<size_t>(std::stoll(p->second));
    }
    // Kept for the links between the HTML pages. A token that came in the Authorization header is
    // not copied into them.
    const auto t = query->find("token");
    if (t != query->end()) token = t->second;
  }
  Stats s;
  std::string error;
  if (!store->stats(page - 1, options.statsPageRows, &s, &error)) {
    log("hangul-server: the statistics cannot be read: " + error);
    return HttpResponse::text(500, "the statistics cannot be read");
  }
  return json ? HttpResponse::text(200, statsJson(s, page), "application/json")
              : HttpResponse::text(200, statsHtml(s, page, token), "text/html; charset=utf-8");
}

// Goes from a name to its file through `of`, then checks that the file was loaded. Empty when
// either step fails, so the tables show no broken image.
std::string Server::State::picturePath(const std::map<std::string, std::string>& of,
                                       const std::string& name) const {
  const auto it = of.find(name);
  return it == of.end() || !pictures.count("/" + it->second) ? "" : "/" + it->second;
}

std::string Server::State::statsHtml(const Stats& stats, size_t page,
                                     const std::string& token) const {
  std::string page_ =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>hangul-server "
      "statistics</title><style>body{font-family:sans-serif}table{border-collapse:collapse}"
      "td,th{border:1px solid #ccc;padding:4px 8px}img{height:48px}</style></head><body>\n";
  // Appends one table to page_. Day, language, name and picture path pass through html() because
  // names and languages come from clients' reports; the two counts are numbers and need no
  // escaping.
  auto table = [&](const char* title, const char* what, const std::vector<CountRow>& rows,
                   const std::map<std::string, std::string>& of) {
    page_ += std::string("<h2>") + title + "</h2>\n<table><tr><th>Day</th><th>Language</th><th>" +
             what + "</th><th>Picture</th><th>Shows</th><th>Clicks</th></tr>\n";
    for (const CountRow& r : rows) {
      const std::string picture = picturePath(of, r.name);
      page_ += "<tr><td>" + html(r.day) + "</td><td>" + html(r.language) + "</td><td>" +
               html(r.name) + "</td><td>" +
               (picture.empty() ? "" : "<img src=\"" + html(picture) + "\" alt=\"\">") +
               "</td><td>" + std::to_string(r.shows) + "</td><td>" + std::to_string(r.clicks) +
               "</td></tr>\n";
    }
    page_ += "</table>\n";
  };
  // Both tables use the same page number, so one can be empty while the other still goes on.
  table("Promoted apps", "App", stats.promotions, pictureOf.promotions);
  table("Events", "Event", stats.events, pictureOf.events);
  // The token is encoded for the query first and then escaped for the attribute. "a&b" becomes
  // "a%26b", which cannot start another parameter.
  auto link = [&](size_t to, const char* text) {
    page_ += "<a href=\"?page=" + std::to_string(to) +
             (token.empty() ? "" : "&amp;token=" + html(percentEncode(token))) + "\">" + text +
             "</a> ";
  };
  page_ += "<p>Page " + std::to_string(page) + " ";
  if (page > 1) link(page - 1, "previous");
  if (stats.more) link(page + 1, "next");
  page_ += "</p>\n</body></html>\n";
  return page_;
}

std::string Server::State::statsJson(const Stats& stats, size_t page) const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  // Writes one key and its array into the object opened below, so it must be called between that
  // StartObject() and EndObject().
  auto rows = [&](const char* key, const std::vector<CountRow>& list,
                  const std::map<std::string, std::string>& of) {
    w.Key(key);
    w.StartArray();
    for (const CountRow& r : list) {
      w.StartObject();
      w.Key("day");
      w.String(r.day.c_str());
      w.Key("language");
      // The length goes along for the texts taken from reports: without it the writer would stop
      // at a zero byte inside the text.
      w.String(r.language.c_str(), static_cast<rapidjson::SizeType>(r.language.size()));
      w.Key("name");
      w.String(r.name.c_str(), static_cast<rapidjson::SizeType>(r.name.size()));
      w.Key("picture");
      w.String(picturePath(of, r.name).c_str());
      w.Key("shows");
      w.Int64(r.shows);
      w.Key("clicks");
      w.Int64(r.clicks);
      w.EndObject();
    }
    w.EndArray();
  };
  w.StartObject();
  rows("promotions", stats.promotions, pictureOf.promotions);
  rows("events", stats.events, pictureOf.events);
  w.Key("page");
  w.Uint64(page);
  w.Key("more");
  w.Bool(stats.more);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Defined here and not in the header, because the unique_ptr member needs the complete State.
Server::Server() = default;

Server::~Server() {
  stop();
}

// Builds the State aside and moves it into _state once the port is bound, so a failed start leaves
// the server stopped, with port() 0. A running server is stopped first, which frees its port for
// the new one.
bool Server::start(const ServerOptions& options, std::string* error) {
  stop();
  auto state = std::make_unique<State>();
  state->options = options;
  if (!checkAtOnce(options, error)) return false;
  if (!options.loadInBackground) {
    if (!state->load(error)) return false;
    state->finishLoad("");
  }
  HttpServerOptions http;
  http.host = options.host;
  http.port = options.port;
  // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 1,
  // and 32 into 8.
  http.threads = options.threads > 0
                     ? options.threads
                     : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  http.limits = options.limits;
  http.delaySeconds = options.delaySeconds;
  http.logRequests = options.logRequests;
  // Stays valid after the move into _state, which hands over ownership and leaves the State where
  // it is.
  State* s = state.get();
  http.log = [s](const std::string& line) { s->log("hangul-server: " + line); };
  if (!state->http.start(
          http, [s](HttpRequest req, HttpReply reply) { s->handle(std::move(req), reply); },
          error)) {
    return false;
  }
  // The port comes from the HTTP layer, as options.port may be 0 for any free one.
  state->port = state->http.port();
  state->url = "http://" + options.host + ":" + std::to_string(state->port);
  state->publicUrl = options.publicUrl.empty() ? state->url : options.publicUrl;
  // hostPart() drops scheme and port from the public address. The serverNames below are just put
  // in lower case, so they match when given as bare host names.
  state->statsNames = {"localhost", hostPart(state->publicUrl)};
  for (const std::string& name : options.serverNames) state->statsNames.insert(lowerCase(name));
  _state = std::move(state);
  if (options.loadInBackground) {
    // Started after the address fields and names are set, so requests released by finishLoad()
    // find them in place.
    _loader = std::thread([s] {
      std::string loadError;
      // The result decides, not the text: after a fallback to memory loadError is filled although
      // the load succeeded.
      s->finishLoad(s->load(&loadError) ? "" : loadError);
    });
  }
  return true;
}

// The loader is joined first because it uses the State. Once it has ended, no handler is held in
// waitForLoad() while the HTTP layer stops. A call on a stopped server does nothing, so start()
// and the destructor can call it freely.
void Server::stop() {
  if (_loader.joinable()) _loader.join();
  if (!_state) return;
  _state->http.stop();
  _state.reset();
}

// 0 while stopped, after a failed start too.
int Server::port() const {
  return _state ? _state->port : 0;
}

std::string Server::url() const {
  return _state ? _state->url : "";
}

}  // namespace hangulserver
