/*
 * Turns XML text into an XmlElement tree through the page's DOMParser and writes such a tree back
 * as text. Reading takes two steps: script code flattens the parsed document into one token
 * string, and parse() replays it against a stack of open elements to rebuild the nesting. Writing
 * makes no browser call: writeElement() recurses over the tree and escape() replaces the
 * characters that markup reserves.
 */
#include "engine/xml/browser/BrowserXml.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/base/ReadLimits.h"

namespace engine {
namespace {

// The parsed tree comes back as one string of tokens, each a kind letter, its text and U+0001
// (a character XML cannot hold): E name (start), A name U+0002 value, T text, C (end), or a
// single X message when the text is not well-formed.
// clang-format off
EM_JS(char*, hangul_parse_xml, (const char* text, int length), {
  var source = UTF8ToString(text, length);
  var doc = new DOMParser().parseFromString(source, "application/xml");
  var error = doc.getElementsByTagName("parsererror");
  var out = [];
  if (error.length > 0 || !doc.documentElement) {
    var message = error.length > 0 ? error[0].textContent : "no element";
    out.push("X" + message.split(String.fromCharCode(10)).join(" ").trim());
  } else {
    var walk = function(node) {
      out.push("E" + node.nodeName);
      for (var i = 0; i < node.attributes.length; ++i) {
        out.push("A" + node.attributes[i].name + "\u0002" + node.attributes[i].value);
      }
      for (var c = node.firstChild; c; c = c.nextSibling) {
        // Type 1 is an element, 3 is text and 4 is a CDATA section; comments and processing
        // instructions match none of these and drop out here.
        if (c.nodeType === 1) walk(c);
        else if (c.nodeType === 3 || c.nodeType === 4) out.push("T" + c.nodeValue);
      }
      out.push("C");
    };
    walk(doc.documentElement);
  }
  var joined = out.join("\u0001") + "\u0001";
  var size = lengthBytesUTF8(joined) + 1;
  var buffer = _malloc(size);
  stringToUTF8(joined, buffer, size);
  return buffer;
});
// clang-format on

bool parse(const std::string& text, XmlElement* root, std::string* error) {
  char* tokens = hangul_parse_xml(text.data(), static_cast<int>(text.size()));
  // The copy ends at the NUL that stringToUTF8 wrote; the buffer came from _malloc on the script
  // side and is released here.
  const std::string stream(tokens);
  std::free(tokens);
  // A parsed document starts with its root's E, so X marks a failure. The cut drops that letter
  // and the closing U+0001: the 12 characters sent for "no element" leave the 10 of the message.
  if (!stream.empty() && stream[0] == 'X') {
    *error = stream.substr(1, stream.size() - 2);
    return false;
  }
  std::vector<XmlElement*> open;
  *root = XmlElement();
  for (size_t at = 0; at < stream.size();) {
    const size_t end = stream.find('\x01', at);
    if (end == std::string::npos) break;
    const char kind = stream[at];
    const std::string body = stream.substr(at + 1, end - at - 1);
    at = end + 1;
    if (kind == 'E') {
      // The root opens with nothing on the stack, so depth kNesting itself is accepted and one
      // level more is refused.
      if (open.size() >= static_cast<size_t>(limits::kNesting)) {
        *root = XmlElement();
        *error = "elements nested deeper than " + std::to_string(limits::kNesting);
        return false;
      }
      XmlElement* element = root;
      if (!open.empty()) {
        // Growing this vector may move earlier siblings, but those are already closed, so no
        // pointer on the stack refers to them.
        open.back()->children.emplace_back();
        element = &open.back()->children.back();
      }
      element->name = body;
      open.push_back(element);
    } else if (open.empty()) {
      break;
    } else if (kind == 'A') {
      const size_t split = body.find('\x02');
      open.back()->attributes.emplace_back(
          body.substr(0, split), split == std::string::npos ? "" : body.substr(split + 1));
    } else if (kind == 'T') {
      open.back()->text += body;
    } else if (kind == 'C') {
      open.pop_back();
    }
  }
  return true;
}

// In an attribute a quote would end the value, and a parser would normalise a raw tab or line feed
// to a space, so these three become references there; in text they stay as they are.
void escape(const std::string& text, bool attribute, std::string* out) {
  for (const char c : text) {
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      // The parser folds a raw CR into LF; as a reference it reads back as written.
      case '\r':
        *out += "&#13;";
        break;
      case '"':
        *out += attribute ? "&quot;" : "\"";
        break;
      case '\n':
        *out += attribute ? "&#10;" : "\n";
        break;
      case '\t':
        *out += attribute ? "&#9;" : "\t";
        break;
      default:
        *out += c;
    }
  }
}

// Text goes out ahead of the children, since XmlElement does not record where between them it
// stood. The end tag is indented only after children; otherwise it follows the text on the same
// line.
void writeElement(const XmlElement& e, int depth, std::string* out) {
  out->append(static_cast<size_t>(depth) * 2, ' ');
  *out += "<" + e.name;
  for (const auto& [key, value] : e.attributes) {
    *out += " " + key + "=\"";
    escape(value, true, out);
    *out += "\"";
  }
  if (e.text.empty() && e.children.empty()) {
    *out += " />\n";
    return;
  }
  *out += ">";
  escape(e.text, false, out);
  if (!e.children.empty()) {
    *out += "\n";
    for (const XmlElement& c : e.children) writeElement(c, depth + 1, out);
    out->append(static_cast<size_t>(depth) * 2, ' ');
  }
  *out += "</" + e.name + ">\n";
}

std::string write(const XmlElement& root) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  writeElement(root, 0, &out);
  return out;
}

}  // namespace

const XmlBackend& browserXml() {
  static const XmlBackend backend{"browser", parse, write};
  return backend;
}

}  // namespace engine
