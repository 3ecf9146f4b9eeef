/*
 * Turns XML text into an XmlElement tree and back, each time through a pugixml document that lives
 * only for the call. Parsing scans the raw text for NULs, lets pugixml check it and build its
 * document, then copies the root element recursively into plain strings, so the result holds no
 * pointer into pugixml's memory. Writing goes the other way, from tree to document to string.
 */
#include "engine/xml/pugixml/PugiXml.h"

#include <pugixml.hpp>

#include <cctype>
#include <sstream>
#include <utility>

#include "engine/base/ReadLimits.h"

namespace engine {
namespace {

// False when the elements nest deeper than the limit.
bool convert(const pugi::xml_node& node, XmlElement* out, int depth) {
  // The root comes in at depth 1, so exactly limits::kNesting levels pass and the recursion stops
  // at the next one.
  if (depth > limits::kNesting) return false;
  out->name = node.name();
  for (const pugi::xml_attribute& a : node.attributes()) {
    out->attributes.emplace_back(a.name(), a.value());
  }
  for (const pugi::xml_node& c : node.children()) {
    if (c.type() == pugi::node_element) {
      // Filled in place: the recursion grows only the child's own vectors, so the pointer to
      // back() holds throughout.
      out->children.emplace_back();
      if (!convert(c, &out->children.back(), depth + 1)) return false;
    } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      // Pieces parted by child elements are joined: <a>x<b/>y</a> gives the text "xy".
      out->text += c.value();
    }
  }
  return true;
}

// Where the text holds a NUL, as a byte or as a character reference (&#0;, &#x00;), or npos.
// XML allows neither; pugixml would end the text there without a word. Comments, CDATA
// sections and processing instructions hold no references.
size_t nulAt(const std::string& text) {
  if (const size_t byte = text.find('\0'); byte != std::string::npos) return byte;
  static const std::pair<std::string, std::string> kLiteral[] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      for (const auto& [open, close] : kLiteral) {
        if (text.compare(i, open.size(), open) != 0) continue;
        const size_t end = text.find(close, i + open.size());
        if (end == std::string::npos) return std::string::npos;  // pugixml refuses it
        // Lands on the closer's last character; the loop's ++i then steps past it.
        i = end + close.size() - 1;
        break;
      }
      continue;
    }
    if (text.compare(i, 2, "&#") != 0) continue;
    const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
    size_t j = i + (hex ? 3 : 2);
    const auto digit = [hex](char c) {
      const auto u = static_cast<unsigned char>(c);
      return hex ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
    };
    bool zero = false;
    // Stops at the first digit that is not 0: "&#00;" reaches the semicolon and is reported, while
    // "&#010;" stops at the 1 and passes.
    for (; j < text.size() && digit(text[j]); ++j) {
      if (text[j] != '0') break;
      zero = true;
    }
    if (zero && j < text.size() && text[j] == ';') return i;
  }
  return std::string::npos;
}

bool parse(const std::string& text, XmlElement* root, std::string* error) {
  if (const size_t at = nulAt(text); at != std::string::npos) {
    *error = std::string(text[at] == '\0' ? "a NUL byte" : "a character reference to NUL") +
             " at offset " + std::to_string(at);
    return false;
  }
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
  // A tree refused for its depth is already partly copied, so it is cleared; the earlier failures
  // leave *root untouched.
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
  // All the text goes before the child elements, because XmlElement does not record where between
  // them it stood.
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
