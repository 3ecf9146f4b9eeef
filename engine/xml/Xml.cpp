/*
 * Linear lookups that return pointers into the element itself, so a result lasts only while the
 * searched vector stays unchanged.
 */
#include "engine/xml/Xml.h"

namespace engine {

const XmlElement* XmlElement::child(const std::string& childName) const {
  for (const XmlElement& c : children) {
    if (c.name == childName) return &c;
  }
  return nullptr;
}

const std::string* XmlElement::attribute(const std::string& attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (key == attributeName) return &value;
  }
  return nullptr;
}

}  // namespace engine
