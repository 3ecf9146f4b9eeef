#include "Classes/app/StringTable.h"

#include <pugixml.hpp>

#include "engine/asset/FileUtils.h"

StringTable parseStringTable(const std::string& xml) {
  StringTable table;
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return table;
  pugi::xml_node key = doc.child("dict").child("key");
  while (key) {
    pugi::xml_node value = key.next_sibling();
    if (!value) break;
    table[key.text().get()] = value.text().get();
    key = value.next_sibling();
  }
  return table;
}

StringTable readStringTable(const std::string& file) {
  return parseStringTable(engine::FileUtils::getInstance().readText(file));
}
