/*
 * Drives SettingsStore against real files and checks what survives on disk and in memory. Most
 * tests follow one path: set values, flush, then open a second store on the same path, because
 * only a new store shows what the file really holds. Others plant a damaged, foreign or unreadable
 * file first, or make a flush fail midway, and check that values come back whole or as defaults
 * and that the last good file stays. The closing tests cover observers and the parsing of typed
 * text into a SettingValue, which needs no file.
 */
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

#include "engine/asset/FileUtils.h"
#include "engine/base/ReadLimits.h"
#include "tests/DiskFaults.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

// Gives each test a folder of its own, so the .corrupt copies and temporaries one test leaves
// behind cannot be seen by another.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hangul_store_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    // Just a path so far: nothing exists there until a test writes it, so a first store opens on a
    // missing file.
    file = dir + "/settings.xml";
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  std::string read(const std::string& path) const {
    return FileUtils::getInstance().readText(path);
  }
  // Asks only whether the path resolves to something, so a folder counts as well as a regular
  // file.
  bool exists(const std::string& path) const { return ::access(path.c_str(), F_OK) == 0; }

  std::string dir;
  std::string file;
};

// The inner scope ends the first store before the second opens, so the later checks can only be
// met from the file.
TEST_F(SettingsStoreTest, ValuesOfEveryTypeSurviveAFlushAndAReopen) {
  {
    SettingsStore store(file);
    EXPECT_EQ(store.getInt("popup_index", -1), -1) << "absent keys give the default";
    store.setBool("isCheckPrivacy", true);
    store.setInt("is_korean", 1);
    store.setInt("min", std::numeric_limits<int>::min());
    store.setFloat("time", 1.7e9f);
    store.setString("name", "한글 <&> \"x\"");
    store.setString("empty", "");
    // XML parsers turn a literal CR or CRLF into LF, so this value comes back unchanged only if
    // the carriage returns are written in some escaped form. The trailing space would be lost to
    // any trimming.
    store.setString("lines", "a\r\nb\rc\n ");
    ASSERT_TRUE(store.flush());
  }
  SettingsStore store(file);
  EXPECT_TRUE(store.getBool("isCheckPrivacy"));
  EXPECT_EQ(store.getInt("is_korean"), 1);
  EXPECT_EQ(store.getInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(store.getFloat("time"), 1.7e9f);
  EXPECT_EQ(store.getString("name"), "한글 <&> \"x\"");
  // A stored empty string is a value, not an absence: has() is true and the caller's default is
  // not used.
  EXPECT_TRUE(store.has("empty"));
  EXPECT_EQ(store.getString("empty", "default"), "");
  EXPECT_EQ(store.getString("lines"), "a\r\nb\rc\n ") << "line ends are kept as written";
}

TEST_F(SettingsStoreTest, FloatsRoundTripBitForBit) {
  // Values that a fixed number of decimals would spoil: the smallest denormal would print as zero.
  // The last literal is 2^24 + 1, which no float holds, so the array already contains 16777216.
  const float values[] = {0.1f,
                          1.0f / 3,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          16777217.0f};
  {
    SettingsStore store(file);
    for (size_t i = 0; i < std::size(values); ++i)
      store.setFloat("f" + std::to_string(i), values[i]);
    ASSERT_TRUE(store.flush());
  }
  SettingsStore store(file);
  for (size_t i = 0; i < std::size(values); ++i) {
    // 42 is not among the values, so a key that was lost or failed to parse cannot pass for a good
    // one.
    const float back = store.getFloat("f" + std::to_string(i), 42);
    // Bytes are compared because == would accept 0.0 for -0.0 and would reject a NaN that came
    // back intact.
    EXPECT_EQ(std::memcmp(&back, &values[i], sizeof back), 0) << "value #" << i;
  }
}

// NaNs keep their sign and payload; the NaN texts of older files still read.
TEST_F(SettingsStoreTest, NaNsWithAPayloadReadBackWithTheSameBits) {
  // Both signs, quiet and signalling: the quiet bit is 0x00400000, so 0x7f800001 and 0xff812345
  // are signalling NaNs, and 0x7fffffff has every payload bit set.
  const uint32_t nans[] = {0x7fc00000u, 0xffc00000u, 0x7f800001u,
                           0x7fc00001u, 0xff812345u, 0x7fffffffu};
  {
    SettingsStore store(file);
    for (uint32_t bits : nans) {
      float v;
      std::memcpy(&v, &bits, sizeof v);
      // The key is the pattern in decimal, 2143289344 for 0x7fc00000, so each NaN has its own
      // entry.
      store.setFloat(std::to_string(bits), v);
    }
    ASSERT_TRUE(store.flush());
  }
  SettingsStore store(file);
  for (uint32_t bits : nans) {
    const float back = store.getFloat(std::to_string(bits), 42);
    uint32_t backBits = 0;
    std::memcpy(&backBits, &back, sizeof backBits);
    EXPECT_EQ(backBits, bits);
  }
  // Here 42 marks a text that must not be read as a NaN. A float has 23 mantissa bits, so the
  // payload 0x1000000, which is 2^24, cannot fit.
  const std::pair<std::string, float> texts[] = {
      {"nan", std::numeric_limits<float>::quiet_NaN()},  // as written before
      {"-nan(0x1)", -std::numeric_limits<float>::signaling_NaN()},
      {"nan(0x0)", 42},  // an infinity's bits: not a NaN text
      {"nan(0x1000000)", 42},
      {"nan(0x)", 42},
      {"nan(1)", 42},
      {"nanx", 42},
  };
  for (const auto& [text, expected] : texts) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the store below opens it.
    std::ofstream(file) << "<?xml version=\"1.0\"?><settings><float key=\"f\">" + text +
                               "</float></settings>";
    SettingsStore reread(file);
    const float back = reread.getFloat("f", 42);
    // A NaN is unequal even to itself, so NaN-ness is compared first and the value only for the
    // rest. Sign and payload of these texts are not checked here.
    EXPECT_EQ(std::isnan(back), std::isnan(expected)) << text;
    if (!std::isnan(expected)) {
      EXPECT_EQ(back, expected) << text;
    }
  }
}

// Numeric types convert by value: 2.75 is cut to 2, true reads as 1, a non-zero int reads as true.
// The string "12" is not parsed as a number, nor is the int 3 turned into text; both give the
// default. 1e20 gives the default too, since converting it to int would be undefined in C++.
TEST_F(SettingsStoreTest, NumbersConvertBetweenTypesAndStringsDoNot) {
  SettingsStore store(file);
  store.setFloat("f", 2.75f);
  store.setInt("i", 3);
  store.setBool("b", true);
  store.setString("s", "12");
  store.setFloat("huge", 1e20f);
  EXPECT_EQ(store.getInt("f"), 2);
  EXPECT_EQ(store.getFloat("i"), 3.0f);
  EXPECT_EQ(store.getInt("b"), 1);
  EXPECT_TRUE(store.getBool("i"));
  EXPECT_EQ(store.getInt("s", -1), -1);
  EXPECT_EQ(store.getString("i", "none"), "none");
  EXPECT_EQ(store.getInt("huge", -1), -1) << "out of int's range";
}

TEST_F(SettingsStoreTest, ACutOrForeignFileIsKeptAsideAndTheStoreStartsEmpty) {
  std::string whole;
  {
    SettingsStore store(file);
    store.setInt("is_korean", 1);
    store.setString("name", "a long enough value to cut in the middle");
    ASSERT_TRUE(store.flush());
    whole = read(file);
  }
  // An empty file counts as damaged, like a wrong root, an unknown element or a number that does
  // not parse. The raw NUL is appended as a char, since inside a plain literal it would end the
  // string there.
  const std::string cases[] = {
      whole.substr(0, whole.size() / 2),  // torn by something other than our flush
      "",
      "<other/>",
      "<settings><int key=\"n\">twelve</int></settings>",
      "<settings><colour key=\"c\">red</colour></settings>",
      // Out of a float's range: strtof would make it an infinity or zero.
      "<settings><float key=\"event_a_0.000000\">1e999</float></settings>",
      "<settings><float key=\"f\">-1e999</float></settings>",
      "<settings><float key=\"f\">1e-999</float></settings>",
      // The NUL would cut the text short.
      "<settings><string key=\"s\">a&#0;b</string></settings>",
      "<settings><string key=\"s&#x000;\">ab</string></settings>",
      std::string("<settings><string key=\"s\">a") + '\0' + "b</string></settings>",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::ofstream(file, std::ios::trunc) << text;
    // Must start before the store is constructed, or lines logged while the file is opened would
    // be missed.
    LogCapture log;
    SettingsStore store(file);
    EXPECT_FALSE(store.has("is_korean"));
    EXPECT_EQ(store.getInt("is_korean", -1), -1);
    EXPECT_EQ(log.count({file, "kept as", ".corrupt"}), 1u);
    // From the second round on, a .corrupt file from the round before is already there, so this
    // also requires the newer bad file to replace it.
    EXPECT_EQ(read(file + ".corrupt"), text);
    EXPECT_FALSE(exists(file));

    // The next flush writes a fresh file and leaves the kept one alone.
    store.setInt("is_korean", 0);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore(file).getInt("is_korean", -1), 0);
    EXPECT_EQ(read(file + ".corrupt"), text);
  }
}

// A FIFO would block the start for ever, a link to /dev/zero would read until memory ran out,
// and a file far larger than any the game writes would cost its size many times over.
TEST_F(SettingsStoreTest, OnlyARegularFileWithinTheLimitIsReadTheRestGoesAside) {
  // Each entry puts something at the store's path that must not be read as settings. The ASSERTs
  // leave only their own lambda, not the test.
  const std::function<void()> plant[] = {
      [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
      [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); },
      [&] { ASSERT_EQ(::mkdir(file.c_str(), 0700), 0); },
      [&] {
        // Well-formed XML, so size alone can be the reason to refuse it: the two tags add 10 + 11
        // bytes to a body already at the limit.
        std::ofstream out(file);
        out << "<settings>";
        out << std::string(limits::kTextFileBytes, ' ') << "</settings>";
      },
  };
  for (const auto& make : plant) {
    // The round before leaves a regular file and a .corrupt entry, and mkfifo, symlink and mkdir
    // all fail on a name that exists.
    std::system(("rm -rf '" + file + "' '" + file + ".corrupt'").c_str());
    make();
    LogCapture log;
    SettingsStore store(file);
    EXPECT_FALSE(store.has("is_korean"));
    EXPECT_EQ(log.count({file, "refused", "kept as", ".corrupt"}), 1u)
        << (log.lines().empty() ? "" : log.lines()[0]);
    store.setInt("is_korean", 1);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore(file).getInt("is_korean", -1), 1) << "a regular file in its place";
  }
}

// A key given twice or one far too long (a server's text in an event's key) is no reason to
// lose the rest of the file: the first keeps its last value, the second is left out, each
// with a line; the next flush writes neither back.
TEST_F(SettingsStoreTest, ARepeatedOrOverlongKeyIsLoggedAndTheRestIsKept) {
  // One byte over the limit; the last set below uses exactly kMaxKeyBytes and has to be accepted.
  const std::string longKey(SettingsStore::kMaxKeyBytes + 1, 'k');
  std::ofstream(file) << "<settings><int key=\"is_korean\">1</int><int key=\"n\">2</int>"
                         "<int key=\"n\">3</int><float key=\"" + longKey +
                             "\">0x1p+0</float></settings>";
  LogCapture log;
  SettingsStore store(file);
  EXPECT_EQ(store.getInt("is_korean", -1), 1);
  EXPECT_EQ(store.getInt("n", -1), 3);
  EXPECT_FALSE(store.has(longKey));
  EXPECT_EQ(log.count({file, "\"n\" given twice"}), 1u);
  EXPECT_EQ(log.count({file, "left out"}), 1u);
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(read(file).find(longKey), std::string::npos);
  EXPECT_FALSE(exists(file + ".corrupt"));

  // set() refuses what the file could not hold, or should not.
  log.clear();
  // Four refusals, each with its line: key too long, key empty, NUL in the key, NUL in the value.
  // The explicit length 3 matters, since "a\0b" taken as a C string would be the valid text "a".
  store.setFloat(longKey, 1);
  store.setInt("", 1);
  store.setInt(std::string("a\0b", 3), 1);
  store.setString("s", std::string("a\0b", 3));
  store.setInt(std::string(SettingsStore::kMaxKeyBytes, 'k'), 1);
  EXPECT_EQ(store.values().size(), 3u) << "is_korean, n and the longest allowed key";
  EXPECT_EQ(log.count({"SettingsStore::set", "not stored"}), 4u);
}

// A file cut at any byte (a tool that crashed while writing it, a full disk) reads whole or as
// defaults, never in part, and never crashes.
TEST_F(SettingsStoreTest, AFileCutAtEveryOffsetReadsWholeOrAsDefaults) {
  {
    SettingsStore store(file);
    store.setInt("a", 1);
    store.setString("b", "한글 <x>");
    store.setFloat("c", 0.5f);
    store.setBool("d", true);
    ASSERT_TRUE(store.flush());
  }
  const std::string whole = read(file);
  LogCapture logs;
  // Runs from the empty file up to and including the uncut one, so both outcomes are reached.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
    SettingsStore store(file);
    // The defaults passed here differ from the stored values, so a missing key cannot count as
    // read.
    const bool all = store.getInt("a", 0) == 1 && store.getString("b") == "한글 <x>" &&
                     store.getFloat("c", 0) == 0.5f && store.getBool("d", false);
    const bool none = !store.has("a") && !store.has("b") && !store.has("c") && !store.has("d");
    EXPECT_TRUE(all || none) << "cut at " << cut;
    // Clears the copy set aside, so each offset starts with only the cut file in the folder.
    std::remove((file + ".corrupt").c_str());
  }
}

TEST_F(SettingsStoreTest, AFlushCutInTheMiddleLeavesTheOldFileReadable) {
  {
    SettingsStore store(file);
    store.setInt("is_korean", 1);
    ASSERT_TRUE(store.flush());
  }
  // What a crash during a flush leaves: a partial temporary beside the intact file.
  std::ofstream(file + ".tmp12345") << "<?xml version=\"1.0\"?><settings><int key=\"is_";
  SettingsStore store(file);
  EXPECT_EQ(store.getInt("is_korean"), 1);
  EXPECT_FALSE(exists(file + ".corrupt"));

  // A flush that cannot write reports it, keeps the values and the old file.
  store.setInt("is_korean", 0);
  // Without write permission on the folder no temporary can be created in it and nothing renamed
  // over the old file.
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  LogCapture log;
  // The result is kept and the mode restored before anything is checked, because TearDown cannot
  // empty a folder it may not write to.
  const bool ok = store.flush();
  ::chmod(dir.c_str(), 0700);
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(ok);
    EXPECT_GE(log.count({file}), 1u);
    EXPECT_EQ(SettingsStore(file).getInt("is_korean"), 1);
  }
  EXPECT_EQ(store.getInt("is_korean"), 0);
}

TEST_F(SettingsStoreTest, AFlushThatCannotWriteSaysSoAndKeepsTheLastGoodFile) {
  using diskfaults::Step;
  // One store lives through all the failures: memory says 0 while the file still says 1, which
  // tells the two apart after every attempt.
  SettingsStore store(file);
  store.setInt("is_korean", 1);
  store.setBool("isCheckPrivacy", true);
  ASSERT_TRUE(store.flush());
  const std::string good = read(file);
  store.setInt("is_korean", 0);
  store.setFloat("interval_popup_time", 1.5f);

  const struct {
    const char* what;
    // Returns what the flush reported; false is expected from every entry.
    std::function<bool()> flush;
    bool logsHere = true;  // a child's log lines stay in the child
  } ways[] = {
      {"no space at the write",
       [&] {
         diskfaults::ScopedWriteFault fault(Step::Write, ENOSPC);
         return store.flush();
       }},
      {"sync fails",
       [&] {
         diskfaults::ScopedWriteFault fault(Step::Sync, EIO);
         return store.flush();
       }},
      {"read-only at the rename",
       [&] {
         diskfaults::ScopedWriteFault fault(Step::Rename, EROFS);
         return store.flush();
       }},
      {"file-size limit cuts the write",
       [&] { return diskfaults::inChildWithFileSizeLimit(16, [&] { return store.flush(); }) != 0; },
       false},
  };
  // Spans all the ways, while the capture inside the loop sees one at a time: every failure logs
  // its own line, but the warning to the user may appear only once overall.
  LogCapture all;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    LogCapture log;
    EXPECT_FALSE(way.flush());
    if (way.logsHere) {
      EXPECT_EQ(log.count({file, "flush failed"}), 1u);
    }
    EXPECT_EQ(read(file), good);
    EXPECT_FALSE(diskfaults::anyTemporary(dir));
    EXPECT_EQ(SettingsStore(file).getInt("is_korean", -1), 1);
    EXPECT_EQ(store.getInt("is_korean", -1), 0) << "the values stay in memory";
  }
  // Told once, with the reason of the first failure; the later ones are log lines only.
  EXPECT_EQ(all.count({"settings cannot be saved in '" + file +
                       "': write failed (No space left on device)"}),
            1u);
  // Without a reason in the pattern, this also rules out a second warning that names a later
  // failure.
  EXPECT_EQ(all.count({"settings cannot be saved"}), 1u);
  // The faults ended with their scopes, so the same store can now save the changes it held on to
  // all along.
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(SettingsStore(file).getFloat("interval_popup_time"), 1.5f);
}

TEST_F(SettingsStoreTest, OnAFullOrReadOnlyFolderTheFlushFailsAndTheOldFileReadsBack) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    diskfaults::ScopedTmpfs disk(dir);
    // Mounting may not be possible where the tests run; the test is then skipped, not failed.
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    {
      // The good file has to be written while the disk still accepts it, before it is filled or
      // made read-only.
      SettingsStore store(file);
      store.setInt("is_korean", 1);
      ASSERT_TRUE(store.flush());
    }
    const std::string good = read(file);
    SettingsStore store(file);
    if (readOnly) {
      ASSERT_TRUE(disk.makeReadOnly());
    } else {
      disk.fill();
    }
    store.setInt("is_korean", 0);
    // Makes the new file more than 8 KiB, so it cannot squeeze into a small remainder of space.
    store.setString("long", std::string(8192, 'x'));
    LogCapture log;
    EXPECT_FALSE(store.flush());
    const char* why = readOnly ? "Read-only" : "No space";
    EXPECT_EQ(log.count({file, why}), 2u) << "the write's own line and the warning";
    // One of the two lines counted above. Both rounds use the same path and each expects its own
    // warning, so a new store warns afresh.
    EXPECT_EQ(log.count({"settings cannot be saved in '" + file + "'", why}), 1u);
    EXPECT_EQ(read(file), good);
    EXPECT_EQ(SettingsStore(file).getInt("is_korean", -1), 1);
    EXPECT_FALSE(diskfaults::anyTemporary(dir));
  }
}

TEST_F(SettingsStoreTest, ObserversSeeWritesAndFlushes) {
  SettingsStore store(file);
  std::vector<std::string> seen;
  // Events arrive in call order, the flush after the writes before it. The text of 0.1f is the
  // short "0.1", not the longer decimal of its exact value.
  const auto id = store.addObserver([&](const SettingsEvent& e) {
    seen.push_back(e.kind == SettingsEvent::Kind::Flush ? "flush" : e.key + "=" + e.value.toText());
  });
  store.setFloat("popup_setting_time", 0.1f);
  store.setBool("sound", false);
  store.flush();
  // The set after this must leave no entry in the list.
  store.removeObserver(id);
  store.setInt("later", 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"popup_setting_time=0.1", "sound=false", "flush"}));
}

// Bool is matched by exact spelling, then int, then float, and whatever is left stays a string.
// 99999999999 is beyond int's 2147483647, so it becomes a float, whose nearest value 99999997952
// prints as 1e+11. "nan", "0x10" and " 1" stay strings although strtof would take them.
TEST(SettingValueTest, ParsesCommandLineTextToTheNarrowestType) {
  struct Case {
    const char* text;
    SettingValue::Type type;
    const char* back;
  } cases[] = {
      {"true", SettingValue::Type::Bool, "true"},
      {"false", SettingValue::Type::Bool, "false"},
      {"12", SettingValue::Type::Int, "12"},
      {"-3", SettingValue::Type::Int, "-3"},
      {"99999999999", SettingValue::Type::Float, "1e+11"},
      {"0.5", SettingValue::Type::Float, "0.5"},
      {"1e3", SettingValue::Type::Float, "1000"},
      {"nan", SettingValue::Type::String, "nan"},
      {"0x10", SettingValue::Type::String, "0x10"},
      {" 1", SettingValue::Type::String, " 1"},
      {"TRUE", SettingValue::Type::String, "TRUE"},
      {"", SettingValue::Type::String, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SettingValue v = SettingValue::parse(c.text);
    EXPECT_EQ(v.type, c.type);
    // The text is made from the value, not remembered, so "1e3" comes back as "1000".
    EXPECT_EQ(v.toText(), c.back);
  }
}

}  // namespace
}  // namespace engine
