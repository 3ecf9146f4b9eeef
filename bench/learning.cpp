// The learning record's cost on the main thread, where a frame has 16.7 ms: recording an answer
// (memory and a post to the worker), against the worker's write of it into learning.sqlite, and
// the summary the parent view and game A ask for.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "Classes/app/LearningRecord.h"
#include "engine/setup/Backends.h"
#include "engine/testing/Harness.h"

namespace {

struct Folder {
  Folder() {
    char pattern[] = "/tmp/hangul-bench-learning-XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~Folder() {
    if (system(("rm -rf '" + dir + "'").c_str()) != 0) {
    }
  }
  std::string dir;
};

LearningAnswer someAnswer(int i) {
  LearningAnswer a;
  a.course = 1;
  a.step = 1;
  a.activity = "A";
  a.item = "word" + std::to_string(i % 40);
  a.answer = "s";
  a.choice = i % 3 ? "s" : "t";
  a.right = i % 3 != 0;
  a.attempt = 1 + (i % 3 == 1);
  return a;
}

// What answer() costs the frame that calls it.
void BM_AnswerOnTheMainThread(benchmark::State& state) {
  engine::installDatabase();
  engine::testing::Harness h;
  Folder folder;
  LearningRecord record;
  record.open(folder.dir + "/learning.sqlite");
  record.flush();
  int i = 0;
  for (auto _ : state) record.answer(someAnswer(i++));
  record.flush();  // after the timed loop
}
BENCHMARK(BM_AnswerOnTheMainThread);

// What the worker spends on each: one INSERT, its own commit in the write-ahead log.
void BM_AnswerWrittenByTheWorker(benchmark::State& state) {
  engine::installDatabase();
  engine::testing::Harness h;
  Folder folder;
  LearningRecord record;
  record.open(folder.dir + "/learning.sqlite");
  record.flush();
  int i = 0;
  for (auto _ : state) {
    record.answer(someAnswer(i++));
    record.flush();
  }
}
BENCHMARK(BM_AnswerWrittenByTheWorker);

// The parent view's summary of a long-used record (n answers), made on the main thread.
void BM_SummaryOfAnswers(benchmark::State& state) {
  engine::testing::Harness h;
  LearningRecord record;
  record.open("");
  for (int i = 0; i < state.range(0); ++i) record.answer(someAnswer(i));
  for (auto _ : state) benchmark::DoNotOptimize(record.summary(1798000000));
}
BENCHMARK(BM_SummaryOfAnswers)->Arg(1000)->Arg(20000);

}  // namespace
