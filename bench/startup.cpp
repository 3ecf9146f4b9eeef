// Exec to first presented frame: the real `hangul` in a window against a minimal SDL + GL
// program that opens the same window, clears it and swaps once (bench/minimal_window), both
// started as processes in turn in every iteration. Each prints the monotonic clock once its
// first frame is on the screen; the time counted is from just before the spawn to that clock.
// The game's first frame is the splash's black; beside it, the time to its first frame that
// draws more than one colour (the splash picture under its fading cover), against the same
// baseline. Two displays: SDL's offscreen video driver, and an X server (Xvfb) this benchmark
// starts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

enum class Display { Offscreen, Xvfb };

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The environment of this process with the display variables set for `display`.
std::vector<std::string> environmentFor(Display display, const std::string& xDisplay) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
        v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0) {
      continue;
    }
    env.push_back(v);
  }
  if (display == Display::Offscreen) {
    env.push_back("SDL_VIDEODRIVER=offscreen");
  } else {
    env.push_back("DISPLAY=" + xDisplay);
  }
  return env;
}

// Spawns `args` with `env`, its standard output on a pipe and its errors dropped. -1 when it
// cannot start.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *out = fds[0];
  return pid;
}

// Everything the child writes, until it closes its output.
std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// Milliseconds from the spawn to each of the child's first-frame lines; empty when it printed
// none.
std::vector<double> firstFrameMs(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env) {
  int out = -1;
  const long long start = nowNs();
  const pid_t pid = spawn(args, env, &out);
  if (pid < 0) return {};
  const std::string text = readAll(out);
  int status = 0;
  waitpid(pid, &status, 0);
  std::vector<double> times;
  const char* at = text.c_str();
  for (char* end = nullptr;; at = end) {
    const long long shown = std::strtoll(at, &end, 10);
    if (end == at) break;
    times.push_back(static_cast<double>(shown - start) / 1e6);
  }
  return times;
}

// An X server on a free display for the whole benchmark; empty name when it does not start.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd,    "-screen", "0",
                                     "1280x800x24",   "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    const std::string number = _pid > 0 ? readAll(fds[0]) : (close(fds[0]), std::string());
    if (!number.empty() && number[0] >= '0' && number[0] <= '9') {
      _name = ":" + std::to_string(std::atoi(number.c_str()));
    }
  }
  ~XServer() {
    if (_pid > 0) {
      kill(_pid, SIGTERM);
      waitpid(_pid, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& name() const { return _name; }

 private:
  pid_t _pid = -1;
  std::string _name;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Both programs in turn, the order swapped every iteration so that neither always starts with
// the other's files fresh in the cache.
void firstFrame(benchmark::State& state, Display display) {
  std::string dataDir = "/tmp/hangul-bench-startup-XXXXXX";
  if (!mkdtemp(dataDir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  struct Removed {
    const std::string& dir;
    ~Removed() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } removed{dataDir};
  std::string xDisplay;
  if (display == Display::Xvfb) {
    static XServer xServer;  // one for the process, ended at exit
    xDisplay = xServer.name();
    if (xDisplay.empty()) {
      state.SkipWithError("no X server (Xvfb)");
      return;
    }
  }
  std::vector<std::string> env = environmentFor(display, xDisplay);
  // The sound client's runtime folder goes with the data folder.
  env.push_back("XDG_RUNTIME_DIR=" + dataDir);
  // HANGUL_STARTUP_PROGRAM measures another build of the program (an older one, say).
  const char* program = std::getenv("HANGUL_STARTUP_PROGRAM");
  const std::vector<std::string> ours = {program ? program : HANGUL_PROGRAM,
                                         "--first-frame",
                                         "-",
                                         "--until",
                                         "0.01",
                                         "--data-dir",
                                         dataDir};
  const std::vector<std::string> minimal = {MINIMAL_WINDOW_PROGRAM};
  std::vector<double> oursMs, picturesMs, minimalMs;
  bool oursFirst = false;
  for (auto _ : state) {
    oursFirst = !oursFirst;
    std::vector<double> o, m;
    if (oursFirst) {
      o = firstFrameMs(ours, env);
      m = firstFrameMs(minimal, env);
    } else {
      m = firstFrameMs(minimal, env);
      o = firstFrameMs(ours, env);
    }
    if (o.empty() || m.empty()) {
      state.SkipWithError(m.empty() ? "the minimal program showed no frame"
                                    : "hangul showed no frame");
      break;
    }
    oursMs.push_back(o[0]);
    // A build that writes one line (an older one) showed the picture in its first frame.
    picturesMs.push_back(o.back());
    minimalMs.push_back(m[0]);
    state.SetIterationTime((o[0] + m[0]) / 1000);
  }
  const double om = median(oursMs), pm = median(picturesMs), mm = median(minimalMs);
  state.counters["ours_ms"] = om;
  state.counters["minimal_ms"] = mm;
  state.counters["ratio"] = mm > 0 ? om / mm : 0;
  state.counters["picture_ms"] = pm;
  state.counters["picture_ratio"] = mm > 0 ? pm / mm : 0;
}

void BM_FirstFrame_Offscreen(benchmark::State& state) {
  firstFrame(state, Display::Offscreen);
}
void BM_FirstFrame_Xvfb(benchmark::State& state) {
  firstFrame(state, Display::Xvfb);
}
BENCHMARK(BM_FirstFrame_Offscreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_Xvfb)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
