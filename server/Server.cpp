#include "server/Server.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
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

struct Picture {
  std::string bytes;
  std::string type;
};

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Every picture below `dir` by its URL path ("/event/event_01.png"), read once: a request's
// path is only looked up, never opened.
std::map<std::string, Picture> readPictures(const std::string& dir) {
  std::map<std::string, Picture> pictures;
  forEachFile(dir, [&](const fs::path& path, const fs::path& relative) {
    const std::string ext = path.extension().string();
    const char* type = ext == ".png"                     ? "image/png"
                       : ext == ".jpg" || ext == ".jpeg" ? "image/jpeg"
                                                         : nullptr;
    if (!type) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    pictures["/" + relative.generic_string()] = {bytes.str(), type};
  });
  return pictures;
}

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
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "::ffff:127.0.0.1";
}

// Compares without stopping at the first difference, so timing tells nothing about the token.
bool sameSecret(const std::string& a, const std::string& b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  }
  return diff == 0;
}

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

struct Server::State {
  ServerOptions options;
  httplib::Server http;
  Answers answers;
  PictureOf pictureOf;
  std::map<std::string, Picture> pictures;
  std::unique_ptr<ReportStore> store;
  std::string url;
  std::string publicUrl;
  int port = 0;

  // Set once the answers, pictures and store are read (or failed to be); handlers wait for it.
  std::mutex loadMutex;
  std::condition_variable loadChanged;
  bool loaded = false;
  std::string loadError;  // empty: everything is there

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
  bool waitForLoad(httplib::Response& res);
  void routes();
  void init(const httplib::Request& req, httplib::Response& res);
  void report(const std::string& kind, const httplib::Request& req, httplib::Response& res);
  bool statsAllowed(const httplib::Request& req, httplib::Response& res) const;
  std::string picturePath(const std::map<std::string, std::string>& of,
                          const std::string& name) const;
  // The request comes from a page origin the server lets call it (CORS).
  bool originAllowed(const httplib::Request& req) const;
  std::string statsHtml(const Stats& stats) const;
  std::string statsJson(const Stats& stats) const;
};

void Server::State::routes() {
  http.set_keep_alive_max_count(1);  // no idle connection holds up stopping
  http.set_payload_max_length(64 * 1024);
  http.set_tcp_nodelay(true);
  http.set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
    if (!waitForLoad(res)) return httplib::Server::HandlerResponse::Handled;
    if (options.delaySeconds > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(options.delaySeconds));
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  if (!options.allowedOrigins.empty()) {
    http.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Vary", "Origin");
      if (originAllowed(req)) {
        res.set_header("Access-Control-Allow-Origin", req.get_header_value("Origin"));
      }
    });
    // A browser asks before a request it may not send on its own (a POST with other headers).
    http.Options(".*", [this](const httplib::Request& req, httplib::Response& res) {
      res.status = originAllowed(req) ? 204 : 403;
      res.set_header("Access-Control-Allow-Methods", "GET, POST");
      res.set_header("Access-Control-Allow-Headers", "Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
    });
  }
  http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    log("hangul-server: " + req.method + " " + req.path + " " + std::to_string(res.status) + " " +
        std::to_string(res.body.size()) + " bytes");
  });

  http.Post(kInitPath,
            [this](const httplib::Request& req, httplib::Response& res) { init(req, res); });
  for (const auto& [kind, shape] : reportShapes()) {
    const std::string k = kind;
    http.Post(
        "/rpc/mobile/advertise/" + k,
        [this, k](const httplib::Request& req, httplib::Response& res) { report(k, req, res); });
  }
  http.Get("/stats", [this](const httplib::Request& req, httplib::Response& res) {
    if (statsAllowed(req, res))
      res.set_content(statsHtml(store->stats()), "text/html; charset=utf-8");
  });
  http.Get("/stats.json", [this](const httplib::Request& req, httplib::Response& res) {
    if (statsAllowed(req, res)) res.set_content(statsJson(store->stats()), "application/json");
  });
  http.Get("/.*", [this](const httplib::Request& req, httplib::Response& res) {
    const auto it = pictures.find(req.path);
    if (it == pictures.end() || req.path == "/" + options.missingPicture ||
        req.path == options.missingPicture) {
      res.status = 404;
      res.set_content("no such picture", "text/plain");
      return;
    }
    res.set_content(it->second.bytes, it->second.type);
  });
}

bool Server::State::originAllowed(const httplib::Request& req) const {
  const std::string origin = req.get_header_value("Origin");
  for (const std::string& allowed : options.allowedOrigins) {
    if (!origin.empty() && origin == allowed) return true;
  }
  return false;
}

bool Server::State::load(std::string* error) {
  if (!answers.load(options.answersDir, error)) return false;
  if (!answers.hasSituation(options.answer)) {
    *error = noSuchSituation(options);
    return false;
  }
  pictureOf = answers.pictures();
  pictures = readPictures(options.picturesDir);
  store = openSqliteStore(options.dbPath, error);
  if (!store && options.storeInMemoryOnFailure) {
    log("hangul-server: " + *error + "; reports kept in memory for this run");
    store = openSqliteStore(":memory:", error);
  }
  return store != nullptr;
}

void Server::State::finishLoad(std::string error) {
  if (!error.empty()) log("hangul-server: cannot serve: " + error);
  std::lock_guard<std::mutex> lock(loadMutex);
  loaded = true;
  loadError = std::move(error);
  loadChanged.notify_all();
}

bool Server::State::waitForLoad(httplib::Response& res) {
  std::unique_lock<std::mutex> lock(loadMutex);
  loadChanged.wait(lock, [this] { return loaded; });
  if (loadError.empty()) return true;
  res.status = 503;
  res.set_content("the server cannot serve: " + loadError, "text/plain");
  return false;
}

void Server::State::init(const httplib::Request& req, httplib::Response& res) {
  std::string error;
  const auto form = decodeForm(req.body, &error);
  if (!form) {
    log("hangul-server: bad init request: " + error);
    res.status = 400;
    res.set_content(error, "text/plain");
    return;
  }
  const auto field = [&form](const char* key) {
    const auto it = form->find(key);
    return it == form->end() ? std::string() : it->second;
  };
  const auto body =
      answers.answer(options.answer, field("package_name"), field("language"), publicUrl, nowMs());
  if (!body) {
    res.status = 404;
    res.set_content("no answer for this package and language", "text/plain");
    return;
  }
  if (options.initStatus != 0) res.status = options.initStatus;
  if (!options.dropMidBody) {
    res.set_content(*body, "application/json");
    return;
  }
  const std::string text = *body;
  res.set_content_provider(text.size(), "application/json",
                           [text](size_t offset, size_t, httplib::DataSink& sink) {
                             if (offset > 0) return false;  // closes the connection
                             sink.write(text.data(), text.size() / 2);
                             return true;
                           });
}

void Server::State::report(const std::string& kind, const httplib::Request& req,
                           httplib::Response& res) {
  std::string error;
  auto fields = decodeForm(req.body, &error);
  if (!fields || !checkReport(kind, *fields, &error)) {
    log("hangul-server: bad " + kind + " report: " + error);
    res.status = 400;
    res.set_content(error, "text/plain");
    return;
  }
  Report r;
  r.kind = kind;
  r.receivedMs = nowMs();
  r.fields = std::move(*fields);
  if (!store->add(r, &error)) {
    log("hangul-server: a " + kind + " report was not kept: " + error);
    res.status = 500;
    return;
  }
  res.set_content("{}", "application/json");
}

bool Server::State::statsAllowed(const httplib::Request& req, httplib::Response& res) const {
  if (isLoopback(req.remote_addr)) return true;
  if (!options.statsToken.empty()) {
    std::string given = req.get_param_value("token");
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0) given = auth.substr(7);
    if (sameSecret(given, options.statsToken)) return true;
  }
  res.status = 403;
  res.set_content("statistics are for this machine only", "text/plain");
  return false;
}

std::string Server::State::picturePath(const std::map<std::string, std::string>& of,
                                       const std::string& name) const {
  const auto it = of.find(name);
  return it == of.end() || !pictures.count("/" + it->second) ? "" : "/" + it->second;
}

std::string Server::State::statsHtml(const Stats& stats) const {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>hangul-server "
      "statistics</title><style>body{font-family:sans-serif}table{border-collapse:collapse}"
      "td,th{border:1px solid #ccc;padding:4px 8px}img{height:48px}</style></head><body>\n";
  auto table = [&](const char* title, const char* what, const std::vector<CountRow>& rows,
                   const std::map<std::string, std::string>& of) {
    page += std::string("<h2>") + title + "</h2>\n<table><tr><th>Day</th><th>Language</th><th>" +
            what + "</th><th>Picture</th><th>Shows</th><th>Clicks</th></tr>\n";
    for (const CountRow& r : rows) {
      const std::string picture = picturePath(of, r.name);
      page += "<tr><td>" + html(r.day) + "</td><td>" + html(r.language) + "</td><td>" +
              html(r.name) + "</td><td>" +
              (picture.empty() ? "" : "<img src=\"" + html(picture) + "\" alt=\"\">") +
              "</td><td>" + std::to_string(r.shows) + "</td><td>" + std::to_string(r.clicks) +
              "</td></tr>\n";
    }
    page += "</table>\n";
  };
  table("Promoted apps", "App", stats.promotions, pictureOf.promotions);
  table("Events", "Event", stats.events, pictureOf.events);
  page += "</body></html>\n";
  return page;
}

std::string Server::State::statsJson(const Stats& stats) const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  auto rows = [&](const char* key, const std::vector<CountRow>& list,
                  const std::map<std::string, std::string>& of) {
    w.Key(key);
    w.StartArray();
    for (const CountRow& r : list) {
      w.StartObject();
      w.Key("day");
      w.String(r.day.c_str());
      w.Key("language");
      w.String(r.language.c_str());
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
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

Server::Server() = default;

Server::~Server() {
  stop();
}

bool Server::start(const ServerOptions& options, std::string* error) {
  stop();
  auto state = std::make_unique<State>();
  state->options = options;
  if (!checkAtOnce(options, error)) return false;
  if (!options.loadInBackground) {
    if (!state->load(error)) return false;
    state->finishLoad("");
  }

  state->routes();
  if (options.port == 0) {
    state->port = state->http.bind_to_any_port(options.host);
  } else if (state->http.bind_to_port(options.host, options.port)) {
    state->port = options.port;
  }
  if (state->port <= 0) {
    *error = options.host + ":" + std::to_string(options.port) + ": cannot listen there";
    return false;
  }
  state->url = "http://" + options.host + ":" + std::to_string(state->port);
  state->publicUrl = options.publicUrl.empty() ? state->url : options.publicUrl;
  _state = std::move(state);
  if (options.loadInBackground) {
    _loader = std::thread([s = _state.get()] {
      std::string loadError;
      s->finishLoad(s->load(&loadError) ? "" : loadError);
    });
  }
  _thread = std::thread([s = _state.get()] { s->http.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The thread is up within microseconds; a millisecond's sleep per look would cost the
  // program that embeds the server that much of its start-up.
  while (!_state->http.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  if (!_state->http.is_running()) {
    *error = _state->url + ": the server did not start";
    stop();
    return false;
  }
  return true;
}

void Server::stop() {
  if (_loader.joinable()) _loader.join();
  if (!_state) return;
  _state->http.stop();
  if (_thread.joinable()) _thread.join();
  _state.reset();
}

int Server::port() const {
  return _state ? _state->port : 0;
}

std::string Server::url() const {
  return _state ? _state->url : "";
}

}  // namespace hangulserver
