/*
 * Records play in memory vectors and mirrors the changes to an SQLite file through jobs posted to
 * a Worker's lane. open() queues the read first; its rows come back through the scheduler's poster
 * to loaded(), which puts them before whatever was recorded meanwhile. The recording calls change
 * memory, then post the matching SQL. Jobs use the database handle without a lock, relying on the
 * lane to run them one at a time; the mutex guards the counts that flush() compares. The static
 * report and export calls read a file on their own and leave the live record alone.
 */
#include "Classes/app/LearningRecord.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>

#include "engine/asset/DataFolder.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/WorkerPool.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"
#include "engine/store/Database.h"
#include "host/AppConfig.h"

using engine::Database;
using engine::DbRow;
using engine::DbValue;

namespace {

// Run on every open, so each statement must tolerate an existing table; IF NOT EXISTS also means
// that a column changed here does not reach a file that already has the table. Ids grow with
// insertion, which is what ORDER BY id and the max(id) in stepEnded() rely on. steps.ended may be
// NULL, meaning the step has no end yet.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS answers (id INTEGER PRIMARY KEY, time INTEGER NOT NULL,
  course INTEGER NOT NULL, step INTEGER NOT NULL, activity TEXT NOT NULL, item TEXT NOT NULL,
  answer TEXT NOT NULL, choice TEXT NOT NULL, right INTEGER NOT NULL, try INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS steps (id INTEGER PRIMARY KEY, course INTEGER NOT NULL,
  step INTEGER NOT NULL, activity TEXT NOT NULL, started INTEGER NOT NULL, ended INTEGER);
CREATE TABLE IF NOT EXISTS courses (id INTEGER PRIMARY KEY, course INTEGER NOT NULL,
  time INTEGER NOT NULL);
)";

struct Rows {
  std::vector<LearningAnswer> answers;
  std::vector<LearningStep> steps;
  std::vector<int> courses;
};

// Moves a file that is not a record of ours out of the way, with the log beside it that would
// otherwise be read into the new one.
void setAside(const std::string& path, const std::string& why) {
  // Only one set-aside copy is kept per path: an earlier one is deleted first.
  const std::string aside = path + ".corrupt";
  std::remove(aside.c_str());
  const bool moved = std::rename(path.c_str(), aside.c_str()) == 0;
  for (const char* beside : {"-wal", "-shm", "-journal"}) std::remove((path + beside).c_str());
  engine::log("learning record %s: %s; %s, and a new record begins", path.c_str(), why.c_str(),
              moved ? ("set aside as " + aside).c_str() : "removed");
  // The second attempt in openChecked() needs the path free, so a file that could not be renamed
  // is deleted.
  if (!moved) std::remove(path.c_str());
}

// The file opened, checked and its schema made; null (with a log line) when it cannot be had.
std::unique_ptr<Database> openChecked(const std::string& path) {
  // The first pass may meet a damaged or foreign file and move it away; the second then starts
  // from an empty path. A second failure gives up instead of looping.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    std::unique_ptr<Database> db = engine::openDatabase(path, &error);
    std::string check;
    int64_t version = -1;
    if (db) {
      const bool read =
          db->run("PRAGMA quick_check", {}, [&](const DbRow& r) { check += engine::dbText(r, 0); },
                  &error) &&
          db->run("PRAGMA user_version", {},
                  [&](const DbRow& r) { version = engine::dbInt(r, 0, -1); }, &error);
      // quick_check yields the single row "ok" for a sound file and rows of problems otherwise,
      // which end up joined in the log line.
      if (read && check != "ok") error = path + ": " + (check.empty() ? "no check" : check);
      if (read && check == "ok") {
        if (version > LearningRecord::kSchemaVersion) {
          // A later program's record: kept as it is for that program.
          engine::log("learning record %s: schema %lld is newer than %d; kept, not written",
                      path.c_str(), static_cast<long long>(version), LearningRecord::kSchemaVersion);
          return nullptr;
        }
        // The version is stamped after the tables exist, so a script that fails leaves the old
        // number in place. A new file reports version 0 and passes the newer-than check above.
        if (db->script(kSchema, &error) &&
            db->exec("PRAGMA user_version = " + std::to_string(LearningRecord::kSchemaVersion), {},
                     &error)) {
          return db;
        }
      }
    }
    // The connection has to be closed before setAside() renames the file and deletes the logs
    // beside it.
    db.reset();
    // With no file at the path, for example when its folder is absent, there is nothing to set
    // aside and a retry would fail the same way.
    if (attempt == 0 && engine::FileUtils::getInstance().exists(path)) {
      setAside(path, error);
      continue;
    }
    engine::log("learning record %s: cannot be opened (%s); kept in memory only", path.c_str(),
                error.c_str());
    return nullptr;
  }
  return nullptr;
}

// The three queries are chained with &&, so the first failure skips the later ones; the rows
// gathered until then are still returned. Column numbers in the callbacks follow the order of each
// SELECT list.
Rows readRows(Database& db) {
  Rows rows;
  std::string error;
  const bool ok =
      db.run("SELECT time, course, step, activity, item, answer, choice, right, try FROM answers "
             "ORDER BY id",
             {},
             [&](const DbRow& r) {
               LearningAnswer a;
               a.time = static_cast<double>(engine::dbInt(r, 0));
               a.course = static_cast<int>(engine::dbInt(r, 1));
               a.step = static_cast<int>(engine::dbInt(r, 2));
               a.activity = engine::dbText(r, 3);
               a.item = engine::dbText(r, 4);
               a.answer = engine::dbText(r, 5);
               a.choice = engine::dbText(r, 6);
               a.right = engine::dbInt(r, 7) != 0;
               a.attempt = static_cast<int>(engine::dbInt(r, 8, 1));
               rows.answers.push_back(std::move(a));
             },
             &error) &&
      db.run("SELECT course, step, activity, started, ended FROM steps ORDER BY id", {},
             [&](const DbRow& r) {
               LearningStep s;
               s.course = static_cast<int>(engine::dbInt(r, 0));
               s.step = static_cast<int>(engine::dbInt(r, 1));
               s.activity = engine::dbText(r, 2);
               s.started = static_cast<double>(engine::dbInt(r, 3));
               // The fallback of -1 stands for a NULL end, the same mark stepStarted() uses in
               // memory, so summarize() leaves the step out of the minutes.
               s.ended = static_cast<double>(engine::dbInt(r, 4, -1));
               rows.steps.push_back(std::move(s));
             },
             &error) &&
      db.run("SELECT course FROM courses ORDER BY id", {},
             [&](const DbRow& r) { rows.courses.push_back(static_cast<int>(engine::dbInt(r, 0))); },
             &error);
  if (!ok) engine::log("learning record: %s", error.c_str());
  return rows;
}

// The time columns are integers, so 12.9 is stored as 12; memory keeps the value unrounded until
// the file is read again.
int64_t whole(double seconds) {
  return static_cast<int64_t>(std::floor(seconds));
}

// The local calendar day of a time, as a number that grows by one a day.
long dayOf(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<long>(local.tm_year) * 400 + local.tm_yday;
}

// Takes first tries only, oldest first, and looks at the last two. One right try gives Learning
// and one wrong try Practise; wrong, right is still Practise, and wrong, right, right becomes
// Known. A missing second-last try counts as right, which is why the size is tested again at the
// end.
LearningState stateOf(const std::vector<bool>& firstTries) {
  if (firstTries.empty()) return LearningState::New;
  const size_t n = firstTries.size();
  const bool lastRight = firstTries[n - 1];
  const bool beforeRight = n < 2 || firstTries[n - 2];
  if (!lastRight || !beforeRight) return LearningState::Practise;
  return n >= 2 ? LearningState::Known : LearningState::Learning;
}

// One pass over the answers in recorded order. The maps turn a key into an index of the summary
// vectors, and wordFirst and syllableFirst grow in step with those vectors, so the same index fits
// both. A word asked once, missed and then answered right has tries 2, asked 1 and rightFirstTry
// 0.
LearningSummary summarize(const std::vector<LearningAnswer>& answers,
                          const std::vector<LearningStep>& steps, size_t courses, double now) {
  LearningSummary s;
  s.coursesCompleted = static_cast<int>(courses);
  std::map<std::pair<std::string, std::string>, size_t> wordAt;
  std::map<std::string, size_t> syllableAt;
  std::vector<std::vector<bool>> wordFirst, syllableFirst;
  for (const LearningAnswer& a : answers) {
    // emplace() leaves an existing entry alone and returns it; the size passed in is therefore
    // used just for a new key, as the index of the element pushed next. The same item in two
    // activities makes two words.
    auto [w, newWord] = wordAt.emplace(std::make_pair(a.activity, a.item), s.words.size());
    if (newWord) {
      s.words.push_back({a.item, a.activity});
      wordFirst.emplace_back();
    }
    LearningSummary::Word& word = s.words[w->second];
    ++word.tries;
    if (a.attempt == 1) {
      ++word.asked;
      word.rightFirstTry += a.right;
      wordFirst[w->second].push_back(a.right);
    }
    // Other activities answer with the whole word, so they must not reach the syllable list.
    if (a.activity != "A") continue;
    auto [y, newSyllable] = syllableAt.emplace(a.answer, s.syllables.size());
    if (newSyllable) {
      s.syllables.push_back({a.answer});
      syllableFirst.emplace_back();
    }
    LearningSummary::Syllable& syllable = s.syllables[y->second];
    (a.right ? syllable.right : syllable.wrong) += 1;
    if (a.attempt == 1) syllableFirst[y->second].push_back(a.right);
  }
  for (size_t i = 0; i < s.words.size(); ++i) s.words[i].state = stateOf(wordFirst[i]);
  for (size_t i = 0; i < s.syllables.size(); ++i) s.syllables[i].state = stateOf(syllableFirst[i]);

  s.minutesPerDay.assign(7, 0);
  const long today = dayOf(now);
  for (const LearningStep& step : steps) {
    // Steps without an end hold -1 and drop out here, as do those where the clock went back.
    if (step.ended < step.started) continue;
    const double minutes = (step.ended - step.started) / 60;
    s.minutesPlayed += minutes;
    const long back = today - dayOf(step.started);
    // Today is index 6, so a step begun two days ago goes to index 4. All its minutes count for
    // the day it began, even if it ran past midnight.
    if (back >= 0 && back < 7) s.minutesPerDay[static_cast<size_t>(6 - back)] += minutes;
  }
  return s;
}

// The explicit size keeps any zero byte inside the text instead of ending it there.
void writeText(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& text) {
  w.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// A field is quoted only when it holds a comma, a quote or a line break, and quotes inside are
// doubled: a"b becomes "a""b".
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// UTC, unlike the local days of the summary; 0 gives 1970-01-01T00:00:00Z.
std::string isoTime(double seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The file's rows read on the calling thread; an absent file is an empty record.
bool readFile(const std::string& path, Rows* rows, std::string* error) {
  if (!engine::FileUtils::getInstance().exists(path)) return true;
  std::unique_ptr<Database> db = engine::openDatabase(path, error);
  if (!db) return false;
  *rows = readRows(*db);
  return true;
}

}  // namespace

const char* toString(LearningState state) {
  switch (state) {
    case LearningState::New:
      return "new";
    case LearningState::Learning:
      return "learning";
    case LearningState::Known:
      return "known";
    case LearningState::Practise:
      return "practise";
  }
  return "";
}

// The file, touched only by jobs of its lane.
struct LearningRecord::Worker {
  engine::WorkerLane lane;
  std::unique_ptr<Database> db;
  std::mutex mutex;  // flush() waits on it
  std::condition_variable done;
  // Both counts are guarded by the mutex and only grow.
  size_t posted = 0, finished = 0;

  void write(const std::string& sql, const std::vector<DbValue>& params) {
    if (!db) return;
    std::string error;
    if (!db->exec(sql, params, &error)) engine::log("learning record: %s", error.c_str());
  }
};

LearningRecord& LearningRecord::getInstance() {
  static LearningRecord* record = [] {
    // Since this object is never deleted, its destructor does not flush it; whoever needs the last
    // writes on disk calls flush() or close().
    auto* r = new LearningRecord();  // lives for the process, like the settings store
    if (host::appConfig().learningRecord && engine::canOpenDatabases()) {
      r->open(engine::FileUtils::getInstance().writablePath() + engine::datafolder::kLearningRecord);
    }
    return r;
  }();
  return *record;
}

// Callbacks copy this shared cell instead of capturing the record, so they can find out that it
// has gone.
LearningRecord::LearningRecord() : _self(std::make_shared<LearningRecord*>(this)) {
  engine::WorkerPool::shared();  // destroyed after the lane
}

LearningRecord::~LearningRecord() {
  *_self = nullptr;
  flush();
}

void LearningRecord::post(std::function<void(Worker&)> job) {
  // A record kept in memory only has no worker, and its jobs are dropped here.
  if (!_worker) return;
  // The worker outlives its jobs: open() and the destructor flush before they drop it.
  Worker* worker = _worker.get();
  {
    // Counted before the job is handed over, so flush() cannot miss it. The lock ends with this
    // block because a job run on this very thread takes the same mutex and would deadlock.
    std::lock_guard<std::mutex> lock(worker->mutex);
    ++worker->posted;
  }
  auto run = [worker, job = std::move(job)] {
    // Runs outside the lock, so a slow write does not hold up the next post().
    job(*worker);
    std::lock_guard<std::mutex> lock(worker->mutex);
    ++worker->finished;
    // Notified with the lock still held: flush() cannot return, and its caller cannot destroy the
    // worker, while this job is using the condition variable.
    worker->done.notify_all();
  };
  // Without a thread the write is made here: slower, but nothing is lost.
  worker->lane.post(run, engine::WithoutThread::RunHere);
}

// Waits for jobs only. The loaded() call that the reading job hands to the main thread is not
// counted, so isLoaded() may still be false afterwards.
void LearningRecord::flush() {
  if (!_worker) return;
  std::unique_lock<std::mutex> lock(_worker->mutex);
  _worker->done.wait(lock, [this] { return _worker->finished >= _worker->posted; });
}

void LearningRecord::close() {
  // Closing is itself a job, so writes queued earlier reach the file first. Once the worker is
  // dropped, later recording calls change memory alone.
  post([](Worker& w) { w.db.reset(); });
  flush();
  _worker.reset();
}

void LearningRecord::open(const std::string& path) {
  flush();
  _worker.reset();
  _path = path;
  _answers.clear();
  _steps.clear();
  _courses.clear();
  // Opening one file and then another gives their reads 1 and 2; if the first comes back late, its
  // 1 no longer matches and loaded() ignores it.
  const unsigned generation = ++_generation;
  _loaded = path.empty();
  if (path.empty()) return;
  _worker = std::make_unique<Worker>();
  auto poster = engine::Director::getInstance()->getScheduler()->mainThreadPoster();
  // First job on the new lane: writes posted after it run after the read, so the rows it returns
  // do not hold them and loaded() can join both without duplicates. If the file cannot be had,
  // empty rows still go back, which sets _loaded.
  post([self = _self, path, poster, generation](Worker& w) {
    w.db = openChecked(path);
    auto rows = std::make_shared<Rows>(w.db ? readRows(*w.db) : Rows());
    poster([self, rows, generation] {
      // Checked on the main thread, where the record is used, and not in the job.
      if (!*self) return;
      (*self)->loaded(std::move(rows->answers), std::move(rows->steps), std::move(rows->courses),
                      generation);
    });
  });
}

void LearningRecord::loaded(std::vector<LearningAnswer> answers, std::vector<LearningStep> steps,
                            std::vector<int> courses, unsigned generation) {
  if (generation != _generation) return;
  // What was recorded while the file was read came after what it holds.
  answers.insert(answers.end(), _answers.begin(), _answers.end());
  steps.insert(steps.end(), _steps.begin(), _steps.end());
  courses.insert(courses.end(), _courses.begin(), _courses.end());
  _answers = std::move(answers);
  _steps = std::move(steps);
  _courses = std::move(courses);
  _loaded = true;
}

void LearningRecord::answer(LearningAnswer a) {
  // Replaces any time the caller filled in.
  a.time = static_cast<double>(engine::seedClock());
  _answers.push_back(a);
  // By now the answer is in memory, so an observer that asks the record sees it included; the
  // write to the file is posted afterwards.
  _observers.notify(a);
  post([a](Worker& w) {
    w.write(
        "INSERT INTO answers (time, course, step, activity, item, answer, choice, right, try) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {whole(a.time), int64_t{a.course}, int64_t{a.step}, a.activity, a.item, a.answer,
         a.choice, int64_t{a.right ? 1 : 0}, int64_t{a.attempt}});
  });
}

void LearningRecord::stepStarted(int course, int step, const std::string& activity) {
  const double now = static_cast<double>(engine::seedClock());
  // In memory -1 marks the open step; the INSERT leaves out ended, so the file has NULL.
  _steps.push_back({course, step, activity, now, -1});
  post([course, step, activity, now](Worker& w) {
    w.write("INSERT INTO steps (course, step, activity, started) VALUES (?, ?, ?, ?)",
            {int64_t{course}, int64_t{step}, activity, whole(now)});
  });
}

void LearningRecord::stepEnded(int course, int step) {
  const double now = static_cast<double>(engine::seedClock());
  // Searches from the newest back and closes one step, matching the max(id) of the SQL below. If a
  // step was begun twice and the first was broken off, that first one stays open. With no open
  // step, neither memory nor the file changes.
  for (auto it = _steps.rbegin(); it != _steps.rend(); ++it) {
    if (it->course == course && it->step == step && it->ended < 0) {
      it->ended = now;
      break;
    }
  }
  post([course, step, now](Worker& w) {
    w.write(
        "UPDATE steps SET ended = ? WHERE id = (SELECT max(id) FROM steps WHERE course = ? AND "
        "step = ? AND ended IS NULL)",
        {whole(now), int64_t{course}, int64_t{step}});
  });
}

void LearningRecord::courseFinished(int course) {
  const double now = static_cast<double>(engine::seedClock());
  // Each finish is kept: playing course 3 twice adds 2 to coursesCompleted, while
  // finishedCourses() holds 3 once.
  _courses.push_back(course);
  post([course, now](Worker& w) {
    w.write("INSERT INTO courses (course, time) VALUES (?, ?)", {int64_t{course}, whole(now)});
  });
}

void LearningRecord::reset() {
  _answers.clear();
  _steps.clear();
  _courses.clear();
  post([](Worker& w) {
    w.write("DELETE FROM answers", {});
    w.write("DELETE FROM steps", {});
    w.write("DELETE FROM courses", {});
  });
}

std::set<int> LearningRecord::finishedCourses() const {
  return std::set<int>(_courses.begin(), _courses.end());
}

LearningState LearningRecord::wordState(const std::string& activity,
                                        const std::string& word) const {
  // Gathers the same history as summarize() does for this activity and word, so both give the same
  // state; a word not yet asked gives New.
  std::vector<bool> firstTries;
  for (const LearningAnswer& a : _answers) {
    if (a.attempt == 1 && a.activity == activity && a.item == word) firstTries.push_back(a.right);
  }
  return stateOf(firstTries);
}

LearningSummary LearningRecord::summary(double now) const {
  return summarize(_answers, _steps, _courses.size(), now);
}

engine::ObserverToken LearningRecord::addAnswerObserver(
    std::function<void(const LearningAnswer&)> observer) {
  return _observers.add(std::move(observer));
}

void LearningRecord::removeAnswerObserver(engine::ObserverToken token) {
  _observers.remove(token);
}

bool LearningRecord::reportJson(const std::string& path, double now, std::string* json,
                                std::string* error) {
  Rows rows;
  if (!readFile(path, &rows, error)) return false;
  const LearningSummary s = summarize(rows.answers, rows.steps, rows.courses.size(), now);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("courses_completed");
  w.Int(s.coursesCompleted);
  w.Key("minutes_played");
  // Rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
  w.Double(std::round(s.minutesPlayed * 10) / 10);
  w.Key("words");
  w.StartArray();
  for (const LearningSummary::Word& word : s.words) {
    w.StartObject();
    w.Key("word");
    writeText(w, word.word);
    w.Key("activity");
    writeText(w, word.activity);
    w.Key("tries");
    w.Int(word.tries);
    w.Key("right_first_try");
    w.Int(word.rightFirstTry);
    w.Key("state");
    w.String(toString(word.state));
    w.EndObject();
  }
  w.EndArray();
  w.Key("syllables");
  w.StartArray();
  for (const LearningSummary::Syllable& syllable : s.syllables) {
    w.StartObject();
    w.Key("syllable");
    writeText(w, syllable.syllable);
    w.Key("right");
    w.Int(syllable.right);
    w.Key("wrong");
    w.Int(syllable.wrong);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  *json = std::string(buffer.GetString(), buffer.GetSize()) + "\n";
  return true;
}

bool LearningRecord::exportCsv(const std::string& path, const std::string& csvFile,
                               std::string* error) {
  Rows rows;
  // The record is read before the output is opened, so a failed read leaves an existing CSV file
  // untouched.
  if (!readFile(path, &rows, error)) return false;
  std::ofstream out(csvFile, std::ios::binary | std::ios::trunc);
  out << "time,course,step,activity,item,answer,choice,right,try\r\n";
  for (const LearningAnswer& a : rows.answers) {
    out << isoTime(a.time) << ',' << a.course << ',' << a.step << ',' << csvField(a.activity)
        << ',' << csvField(a.item) << ',' << csvField(a.answer) << ',' << csvField(a.choice) << ','
        << (a.right ? 1 : 0) << ',' << a.attempt << "\r\n";
  }
  // Closed before the test, since buffered text may fail only when it is written out. A file that
  // could not be opened also shows up here, because the stream stays in its failed state.
  out.close();
  if (!out) {
    if (error) *error = csvFile + ": cannot be written";
    return false;
  }
  return true;
}
