#pragma once

// The command line of the `hangul` program.

#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct Options {
  bool help = false;
  bool version = false;
  bool verbose = false;  // the whole log on standard error too, not only its warnings
  bool headless = false;
  std::string assets;                 // empty: the build's asset folder
  std::string dataDir;                // empty: the user's data folder
  std::vector<std::string> settings;  // KEY=VALUE, in order
  std::vector<std::string> host;      // KEY=VALUE for the recording host, in order
  std::string config;                 // empty: app/settings.json of the asset folder
  std::optional<unsigned> seed;
  std::string script;
  std::string trace;  // "-" = standard output
  std::optional<double> until;
  // Where the monotonic times of the first shown frame and of the first one drawing more than
  // a colour go; "-" = stdout.
  std::string firstFrame;
  bool autoplay = false;
  bool learningReport = false;  // print the learning record as JSON, then exit
  std::string learningExport;   // write every answer of the learning record as CSV, then exit
  double autoplayMistakes = 0;          // probability of a wrong choice, 0..1
  std::optional<int> startStep;         // a step of the course plan
  std::optional<int> course;            // the chosen course's index, 1..
  std::string server;                   // empty: the address of the app's settings file
  std::string serverAnswer = "normal";  // the situation the embedded server answers with
  // The HTTP client gives up on a request after this long, connecting included; unset: the
  // engine's defaults.
  std::optional<double> httpTimeout;
  std::string caFile;  // empty: the system's certificates
};

// False with *error naming the option for anything it does not understand. KEY=VALUE options
// are checked for their '='; their values are checked where they are applied.
bool parseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// What `hangul --help` prints.
std::string helpText();
// What `hangul --version` prints: "hangul 1.0".
std::string versionText();

}  // namespace desktop
