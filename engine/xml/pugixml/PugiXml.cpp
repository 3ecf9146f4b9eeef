/*
 * Reads and writes XML through pugixml. parse() loads the text into a pugi document, and convert()
 * copies its elements, attributes and text into an XmlElement tree that no longer depends on it.
 * write() goes the other way: build() fills a fresh document, which is then serialised. Both
 * copies recurse once per nesting level; the depth limit is checked while reading.
 */
#include "engine/xml/pugixml/PugiXml.h"

#include <pugixml.hpp>
#include <sstream>

#include "engine/base/ReadLimits.h"

namespace engine {
namespace {

// False when the elements nest deeper than the limit.
bool convert(const pugi::xml_node& node, XmlElement* out, int depth) {
  if (depth > limits::kNesting) return false;
  out->name = node.name();
  for (const pugi::xml_attribute& a : node.attributes()) {
    out->attributes.emplace_back(a.name(), a.value());
  }
  for (const pugi::xml_node& c : node.children()) {
    if (c.type() == pugi::node_element) {
      out->children.emplace_back();
      if (!convert(c, &out->children.back(), depth + 1)) return false;
    } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      // Pieces separated by child elements or CDATA borders are joined: "a", then an element, then
      // "b" gives the text "ab".
      out->text += c.value();
    }
  }
  return true;
}

bool parse(const std::string& text, XmlElement* root, std::string* error) {
  pugi::xml_document doc;
  // Line ends are left as stored: folding "\r" into "\n" would change what was written.
  const pugi::xml_parse_result parsed = doc.load_buffer(
      text.data(), text.size(), (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol);
  if (!parsed) {
    *error = std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
    return false;
  }
  const pugi::xml_node element = doc.document_element();
  if (!element) {
    *error = "no element";
    return false;
  }
  *root = XmlElement();
  // The root counts as depth 1, so kNesting levels pass. A failed conversion leaves a partial tree
  // behind, which is cleared before returning.
  if (!convert(element, root, 1)) {
    *root = XmlElement();
    *error = "elements nested deeper than " + std::to_string(limits::kNesting);
    return false;
  }
  return true;
}

void build(const XmlElement& element, pugi::xml_node parent) {
  pugi::xml_node node = parent.append_child(element.name.c_str());
  for (const auto& [key, value] : element.attributes) {
    node.append_attribute(key.c_str()) = value.c_str();
  }
  // The text becomes one node ahead of the children, and pugixml escapes it when saving.
  if (!element.text.empty()) node.append_child(pugi::node_pcdata).set_value(element.text.c_str());
  for (const XmlElement& c : element.children) build(c, node);
}

std::string write(const XmlElement& root) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  build(root, doc);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace

const XmlBackend& pugiXml() {
  static const XmlBackend backend{"pugixml", parse, write};
  return backend;
}

}  // namespace engine
