#pragma once

// The learning record: every answer the child gives, every step's start and end and every
// finished course, kept on the device only, in learning.sqlite of the data folder (schema
// versioned, write-ahead log). The game calls it on the main thread and never waits: the file
// is opened, read and written on a worker lane, and the record keeps what it holds in memory
// too, so that every question (what to practise, which courses are finished, the parent view)
// is answered at once from there. A file that cannot be opened or is not a record of ours is
// set aside with a log line; play goes on, and the record then lives in memory only.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Observers.h"

// One answer: what was asked (the item: game A's word, the picture's word in game B, game C's
// right word), its right answer (game A's missing syllable, else the word), what was chosen,
// and which try at the item this was (1 = the first).
struct LearningAnswer {
  double time = 0;  // seconds since the epoch (engine::seedClock)
  int course = 0;
  int step = 0;
  std::string activity;  // "A", "B", "C"
  std::string item;
  std::string answer;
  std::string choice;
  bool right = false;
  int attempt = 1;
};

struct LearningStep {
  int course = 0;
  int step = 0;
  std::string activity;  // the activity's class name
  double started = 0;
  double ended = -1;  // -1 while it runs (or when the program ended first)
};

// What the record says about one word or syllable.
enum class LearningState {
  New,       // never answered
  Learning,  // answered, not yet known
  Known,     // right at the first try the last two times it was asked
  Practise,  // wrong at the first try one of the last two times
};
const char* toString(LearningState state);

struct LearningSummary {
  struct Word {
    std::string word;
    std::string activity;
    int tries = 0;           // answers given, every try counted
    int asked = 0;           // times it was asked
    int rightFirstTry = 0;   // times it was right at the first try
    LearningState state = LearningState::New;
  };
  struct Syllable {
    std::string syllable;
    int right = 0;
    int wrong = 0;
    LearningState state = LearningState::New;
  };
  int coursesCompleted = 0;
  double minutesPlayed = 0;
  std::vector<Word> words;          // in the order first asked
  std::vector<Syllable> syllables;  // game A's missing syllables, in the order first asked
  // Minutes played on each of the seven days up to `now`'s, the oldest first (local days).
  std::vector<double> minutesPerDay;
};

class LearningRecord {
 public:
  // The program's record: learning.sqlite in the writable folder, opened on first use when
  // the app's settings file keeps "learning_record" on (else it lives in memory only).
  static LearningRecord& getInstance();

  LearningRecord();
  ~LearningRecord();
  LearningRecord(const LearningRecord&) = delete;
  LearningRecord& operator=(const LearningRecord&) = delete;

  // Drops what is in memory and starts reading `path` on the worker (empty: memory only).
  void open(const std::string& path);
  // Returns once everything asked of the file so far is done (tests, and the end of a run).
  void flush();
  // flush(), then the file is closed (its log folded into it); the record goes on in memory.
  void close();
  const std::string& path() const { return _path; }

  // Main thread. The time of each is taken from engine::seedClock.
  void answer(LearningAnswer answer);
  void stepStarted(int course, int step, const std::string& activity);
  void stepEnded(int course, int step);
  void courseFinished(int course);
  // Forgets everything, in memory and in the file.
  void reset();

  // From memory, at once; the file's rows are part of it once its read has come back.
  const std::vector<LearningAnswer>& answers() const { return _answers; }
  const std::vector<LearningStep>& steps() const { return _steps; }
  std::set<int> finishedCourses() const;
  LearningState wordState(const std::string& activity, const std::string& word) const;
  LearningSummary summary(double now) const;
  // Whether the file's rows have come back (or there is no file).
  bool isLoaded() const { return _loaded; }

  // Told every answer as it is recorded (the desktop trace).
  engine::ObserverToken addAnswerObserver(std::function<void(const LearningAnswer&)> observer);
  void removeAnswerObserver(engine::ObserverToken token);

  // For `hangul --learning-report` / `--learning-export`: reads the file at `path` on the
  // calling thread (no file: an empty record). False with *error naming the file.
  static bool reportJson(const std::string& path, double now, std::string* json,
                         std::string* error);
  static bool exportCsv(const std::string& path, const std::string& csvFile, std::string* error);

  static constexpr int kSchemaVersion = 1;

 private:
  struct Worker;
  void post(std::function<void(Worker&)> job);
  void loaded(std::vector<LearningAnswer> answers, std::vector<LearningStep> steps,
              std::vector<int> courses, unsigned generation);

  std::string _path;
  bool _loaded = true;
  unsigned _generation = 0;  // which open() a read that comes back belongs to
  std::vector<LearningAnswer> _answers;
  std::vector<LearningStep> _steps;
  std::vector<int> _courses;  // each finished course, in order
  engine::ObserverList<const LearningAnswer&> _observers;
  std::unique_ptr<Worker> _worker;
  // Null once the record is gone: what comes back on the main thread after that is dropped.
  std::shared_ptr<LearningRecord*> _self;
};
