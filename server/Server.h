#pragma once

// The development configuration and reporting server: init answers per situation, the
// pictures they name, the report endpoints into a store, and a statistics page.

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/HttpServer.h"
#include "server/ReportStore.h"

namespace hangulserver {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 2021;  // 0: any free port
  std::string answersDir;
  std::string picturesDir;
  std::string dbPath;  // a SQLite file, or what openStore takes
  // Opens the store at dbPath; empty: SQLite.
  StoreOpener openStore;
  std::string answer = "normal";  // the situation every init request gets
  // How the caller's own command line names that choice, for its messages.
  std::string answerOption = "--answer";
  // The address the answers' picture URLs point at; empty: http://host:port as bound.
  std::string publicUrl;
  // Clients that are not on loopback may see the statistics with this token; empty: nobody.
  // A request that a proxy forwarded (X-Forwarded-For, Forwarded, X-Real-IP) is not on
  // loopback, whatever address it came from.
  std::string statsToken;
  // The host names the statistics answer under (the Host header), beside localhost, the
  // public address's host and any IP address written out: a page whose name was made to
  // point at this server (DNS rebinding) gets nothing.
  std::vector<std::string> serverNames;
  size_t statsPageRows = 500;

  int threads = 0;  // 0: as many as the machine has cores, at most 8
  HttpLimits limits;

  // Pages served from these origins ("http://127.0.0.1:8060") may call the server from a
  // browser (CORS); any other origin gets no such permission, and a report that names
  // another origin is refused (apps send none).
  std::vector<std::string> allowedOrigins;

  // Faults, for trying the game against a bad server.
  double delaySeconds = 0;     // before every answer
  int initStatus = 0;          // 0: normal; else the init answer's status code
  bool dropMidBody = false;    // the init answer stops halfway and the connection closes
  std::string missingPicture;  // this picture path answers 404

  bool logRequests = true;  // a line per answered request; refusals and errors always
  // Log lines; empty: standard error.
  std::function<void(const std::string& line)> log;

  // For a program that starts the server beside its own start-up: start() binds and returns
  // at once, and the answers, pictures and store are read on a thread of the server's; a
  // request that comes meanwhile waits for them. What start() cannot check at once (a file
  // that does not read, the store) goes to the log, and requests then get 503.
  bool loadInBackground = false;
  // A store that cannot be opened at dbPath keeps this run's reports in memory instead, with a
  // log line: the program must start whatever its data folder is like.
  bool storeInMemoryOnFailure = false;
};

class Server {
 public:
  Server();
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Reads the answers and pictures, opens the store, binds and serves on a thread of its own
  // (see loadInBackground). False with *error naming the file, folder or address when
  // something cannot be had.
  bool start(const ServerOptions& options, std::string* error);
  void stop();

  int port() const;
  // http://host:port as bound.
  std::string url() const;

 private:
  struct State;
  std::unique_ptr<State> _state;
  std::thread _loader;
};

}  // namespace hangulserver
