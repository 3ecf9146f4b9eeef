// Which names a downloaded file may have in the writable folder.

#include "engine/asset/DataFolder.h"

#include <gtest/gtest.h>

namespace {

// refusedName returns null for a name that may be stored and something else for a refused one, so
// a row passes when "is null" equals its flag. Reserved names are matched whole, not as prefixes:
// settings.xml.png is allowed although settings.xml is refused.
TEST(DataFolder, ADownloadNeverTakesTheNameOfAFileTheProgramKeeps) {
  // The row with the embedded NUL passes its length, 7 + 1 + 4 = 12, because a plain literal would
  // end at evil.sh.
  const std::pair<std::string, bool> cases[] = {
      {"event_01.png", true},
      {"pic.png?v=2", true},
      {"한글.png", true},
      {"settings.xml.png", true},
      {"a.png.tmp", true},
      {"", false},
      {".png", false},
      {"..", false},
      {"a/b.png", false},
      {"a\\b.png", false},
      {std::string("evil.sh\0.png", 12), false},
      {"a\x01.png", false},
      {"a\x7f.png", false},
      {"a\n.png", false},
      {"settings.xml", false},
      {"Settings.XML", false},
      {"settings.xml.corrupt", false},
      {"settings.xml.tmp4711", false},
      {"x.png.tmp12", false},
      {"server-reports.sqlite", false},
      {"server-reports.sqlite-wal", false},
      {"server-reports.sqlite-shm", false},
      {"server-reports.sqlite-journal", false},
      {"learning.sqlite", false},
      {"learning.sqlite-wal", false},
      {"hangul.log", false},
      {"hangul.log.1", false},
  };
  for (const auto& [name, allowed] : cases) {
    EXPECT_EQ(engine::datafolder::refusedName(name) == nullptr, allowed) << name;
  }
}

}  // namespace
