#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

// An XML element as the engine's readers need it: plain data, elements only (comments,
// processing instructions and the doctype are dropped while parsing).
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  // The character data directly inside, in document order, whitespace and line ends as
  // written (a CR stays a CR).
  std::string text;
  std::vector<XmlElement> children;

  // The first child element of that name, or null.
  const XmlElement* child(const std::string& childName) const;
  // The attribute's value, or null when the element has none of that name.
  const std::string* attribute(const std::string& attributeName) const;
};

// What parses and writes XML: a backend in a subfolder (pugixml; browser: the page's own
// parser, for the web build where pugixml is not available).
struct XmlBackend {
  const char* name = "";
  // The document's root element. False with *error (what is wrong and where) when the text
  // is not well-formed XML, has no element, or nests elements deeper than limits::kNesting
  // (the tree is built and freed recursively).
  bool (*parse)(const std::string& text, XmlElement* root, std::string* error) = nullptr;
  // An XML declaration (version 1.0, UTF-8) and the tree, one element a line, indented by two
  // spaces; an element without children keeps its text on its line.
  std::string (*write)(const XmlElement& root) = nullptr;
};

// The backend of this build, chosen in engine/setup (Parts.cpp).
const XmlBackend& xmlBackend();

}  // namespace engine
