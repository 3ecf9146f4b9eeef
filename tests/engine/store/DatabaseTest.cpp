// Database files through the SQLite backend: values are bound, never spliced into the
// statement; the file is in WAL mode; what is not a database, or no backend, fails naming the
// file.

#include "engine/store/Database.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "engine/setup/Backends.h"

namespace {

// Gives each test a new folder and the SQLite opener. The opener is global and one test clears it,
// so it is installed in every SetUp; otherwise the result would depend on the order of the tests.
class DatabaseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hangul-db-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    engine::installDatabase();
  }
  void TearDown() override {
    // A failed cleanup is ignored and does not fail the test.
    if (system(("rm -rf '" + dir + "'").c_str()) != 0) {
    }
  }
  std::string dir;
};

TEST_F(DatabaseFile, ValuesAreBoundAndComeBackWithTheirTypes) {
  std::string error;
  auto db = engine::openDatabase(dir + "/a.sqlite", &error);
  ASSERT_TRUE(db) << error;
  // Columns without a declared type keep a value's own type, so SQLite converts nothing here.
  ASSERT_TRUE(db->script("CREATE TABLE t (a, b, c, d);", &error)) << error;
  const std::string hostile = "x'); DROP TABLE t; --";
  // 2^40 does not fit in 32 bits, so a narrowed integer would show, and 0.5 is exact in binary, so
  // it can be compared for equality. Spliced in, the third value would close its string and drop
  // the table.
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (?, ?, ?, ?)",
                       {int64_t{1} << 40, 0.5, hostile, nullptr}, &error))
      << error;
  std::vector<engine::DbRow> rows;
  ASSERT_TRUE(db->run("SELECT a, b, c, d FROM t WHERE c = ?", {hostile},
                      [&](const engine::DbRow& r) { rows.push_back(r); }, &error))
      << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(engine::dbInt(rows[0], 0), int64_t{1} << 40);
  EXPECT_EQ(std::get<double>(rows[0][1]), 0.5);
  EXPECT_EQ(engine::dbText(rows[0], 2), hostile);
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(rows[0][3]));
  // A null column gives the caller's fallback.
  EXPECT_EQ(engine::dbInt(rows[0], 3, -1), -1);
  std::string mode;
  db->run("PRAGMA journal_mode", {}, [&](const engine::DbRow& r) { mode = engine::dbText(r, 0); },
          &error);
  EXPECT_EQ(mode, "wal");
  EXPECT_FALSE(db->exec("INSERT INTO nowhere VALUES (1)", {}, &error));
  // rfind from position 0 finds the text only at the very start, so this checks that the message
  // begins with the path.
  EXPECT_EQ(error.rfind(dir + "/a.sqlite: ", 0), 0u) << error;
}

TEST_F(DatabaseFile, WhatCannotBeOpenedFailsNamingTheFile) {
  // Long enough to be read as a file header, but not SQLite's. SQLite may open such a file and
  // complain only on first use, so openDatabase has to touch the contents before it returns.
  std::ofstream(dir + "/text.sqlite") << std::string(4096, 'x');
  std::string error;
  EXPECT_FALSE(engine::openDatabase(dir + "/text.sqlite", &error));
  EXPECT_EQ(error.rfind(dir + "/text.sqlite: ", 0), 0u) << error;
  EXPECT_FALSE(engine::openDatabase(dir + "/no/such/folder/a.sqlite", &error));
  EXPECT_EQ(error.rfind(dir + "/no/such/folder/a.sqlite: ", 0), 0u) << error;
  engine::setDatabaseOpener(nullptr);
  EXPECT_FALSE(engine::canOpenDatabases());
  EXPECT_FALSE(engine::openDatabase(dir + "/a.sqlite", &error));
  EXPECT_EQ(error, dir + "/a.sqlite: this build keeps no database files");
}

}  // namespace
