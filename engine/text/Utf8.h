#pragma once

#include <string>

namespace engine {

// The one UTF-8 codec of the program: labels, the trace and dump writers and the host bridge
// all go through it, so malformed text is treated the same everywhere.

// Code points of UTF-8 text. A malformed sequence (a stray byte, a sequence cut short, an
// overlong form, a surrogate or a value past U+10FFFF) becomes U+FFFD, never an error.
std::u32string decodeUtf8(const std::string& text);

// Appends the UTF-8 form of a code point; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);
std::string encodeUtf8(const std::u32string& codePoints);

// The text with every malformed sequence replaced by U+FFFD: safe to write where only valid
// UTF-8 may go (JSON).
std::string validUtf8(const std::string& text);

}  // namespace engine
