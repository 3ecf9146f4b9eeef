/*
 * Turns XML text into a key and value map by walking the root's children in pairs.
 */
#include "Classes/app/StringTable.h"

#include "engine/asset/FileUtils.h"
#include "engine/xml/Xml.h"

StringTable parseStringTable(const std::string& xml) {
  StringTable table;
  engine::XmlElement root;
  std::string error;
  if (!engine::xmlBackend().parse(xml, &root, &error) || root.name != "dict") return table;
  const std::vector<engine::XmlElement>& items = root.children;
  size_t i = 0;
  while (i < items.size() && items[i].name != "key") ++i;
  // Only the first key's name is checked; after it, position alone decides. A last key without a
  // value is dropped.
  for (; i + 1 < items.size(); i += 2) table[items[i].text] = items[i + 1].text;
  return table;
}

StringTable readStringTable(const std::string& file) {
  return parseStringTable(engine::FileUtils::getInstance().readText(file));
}
