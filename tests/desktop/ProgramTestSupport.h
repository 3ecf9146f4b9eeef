#pragma once

// Whole headless runs of the `hangul` program for tests: a data folder of the test's own, the
// program run with a script, its trace read back line by line, and the development server
// started as a process of its own.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef HANGUL_SERVER_PROGRAM
#include "server/load/LocalServices.h"
#endif

namespace programtest {

inline std::string readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program's JSON output (trace lines, tree dumps, the statistics page), parsed like any
// outside JSON of the project: iteratively, so deep nesting cannot overflow the stack.
inline rapidjson::Document parseJson(const std::string& text) {
  rapidjson::Document d;
  d.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  return d;
}

struct Line {
  double t = 0;
  std::string type;
  std::string text;  // the line itself
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hangul-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _dir = pattern;
  }
  void TearDown() override {
    if (std::system(("rm -rf '" + _dir + "'").c_str()) != 0) {
    }
  }

  std::string path(const std::string& name) const { return _dir + "/" + name; }

  static std::string read(const std::string& file) { return readAll(file); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(path(name)) << text;
  }

  // Runs the program (headless unless a prefix is given) on this test's data folder; the exit
  // status. Standard output and error go to files of the folder.
  int run(const std::string& args, const std::string& script = "",
          const std::string& windowed = "") {
    std::string command = windowed + " '" + HANGUL_PROGRAM + "' " +
                          (windowed.empty() ? "--headless " : "") + "--data-dir '" + path("data") +
                          "' --trace '" + path("trace.jsonl") + "' " + args;
    if (!script.empty()) {
      write("script.txt", script);
      command += " --script '" + path("script.txt") + "'";
    }
    command += " >'" + path("out.txt") + "' 2>'" + path("err.txt") + "'";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  std::vector<Line> trace() {
    std::vector<Line> lines;
    std::istringstream in(read(path("trace.jsonl")));
    for (std::string text; std::getline(in, text);) {
      const rapidjson::Document d = parseJson(text);
      EXPECT_FALSE(d.HasParseError()) << text;
      if (d.HasParseError() || !d.IsObject()) continue;
      EXPECT_TRUE(d.HasMember("t") && d["t"].IsNumber()) << text;
      lines.push_back({d["t"].GetDouble(), d["type"].GetString(), text});
    }
    return lines;
  }

  // The lines of one type, or of several, in order.
  std::vector<Line> only(const std::vector<std::string>& types) {
    std::vector<Line> out;
    for (const Line& l : trace()) {
      for (const std::string& t : types) {
        if (l.type == t) out.push_back(l);
      }
    }
    return out;
  }

  std::string _dir;
};

inline bool has(const Line& l, const std::string& part) {
  return l.text.find(part) != std::string::npos;
}

#ifdef HANGUL_SERVER_PROGRAM
// `hangul-server` of this build on a free loopback port (see hangulserver::ServerProcess).
class ServerProcess : public hangulserver::ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& options, const std::string& db,
                const std::string& log)
      : hangulserver::ServerProcess(HANGUL_SERVER_PROGRAM, options, db, log) {}
};
#endif

}  // namespace programtest
