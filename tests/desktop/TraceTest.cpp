// The trace's lines: one that there is no memory for (a log line carrying a hostile answer) is
// dropped for a line that says so, and the next ones go on.

#include "desktop/Trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <sstream>
#include <string>

#include "ProgramTestSupport.h"

namespace {

TEST(Trace, ALineWithoutMemoryIsDroppedForOneThatSaysSo) {
  char pattern[] = "/tmp/hangul-trace-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string file = std::string(pattern) + "/trace.jsonl";
  {
    desktop::Trace trace;
    std::string error;
    ASSERT_TRUE(trace.open(file, [] { return 1.5; }, &error)) << error;
    trace.write("log", [](desktop::Trace::Writer& w) {
      w.Key("text");
      w.String("before");
      throw std::bad_alloc();  // what the checked allocator throws when memory runs out
    });
    trace.write("flush");
  }
  std::istringstream lines(programtest::readAll(file));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const rapidjson::Document dropped = programtest::parseJson(line);
  ASSERT_FALSE(dropped.HasParseError()) << line;
  EXPECT_EQ(dropped["t"].GetDouble(), 1.5);
  EXPECT_EQ(std::string(dropped["text"].GetString()), "trace: a log line dropped, no memory for it");
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, R"({"t":1.5,"type":"flush"})");
  std::remove(file.c_str());
  ::rmdir(pattern);
}

}  // namespace
