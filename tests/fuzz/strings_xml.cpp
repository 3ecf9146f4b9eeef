// The XML string tables: parsed, then read by the course scene for its exit question.

#include "Classes/app/StringTable.h"
#include "GameStage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::text(data, size);
  (void)parseStringTable(text);
  fuzz::gameAssets().replace("strings_game.xml", text);
  fuzz::runCourse();
  return 0;
}
