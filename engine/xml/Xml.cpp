#include "engine/xml/Xml.h"

#ifdef __EMSCRIPTEN__
#include "engine/xml/browser/BrowserXml.h"
#else
#include "engine/xml/pugixml/PugiXml.h"
#endif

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

// pugixml is not built for the browser; the page's parser does the job there.
const XmlBackend& xmlBackend() {
#ifdef __EMSCRIPTEN__
  return browserXml();
#else
  return pugiXml();
#endif
}

}  // namespace engine
