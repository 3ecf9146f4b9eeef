/*
 * Turns a string into glyph pens inside a box. Each character is first measured through the font
 * into one flat array, which is split at newlines; every paragraph is then broken into lines that
 * are index ranges into that array, so it must not change afterwards. Only when all lines are
 * known can the block's size be settled, and a second walk over the ranges places the pens.
 * Breaking and placing add up advances, kerning and spacing by the same rule, which keeps aligned
 * lines true to their measured widths.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>

namespace engine {
namespace {

// A no-break space (U+00A0) is not counted, so it offers no break and is placed like any other
// glyph.
bool isSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x3000;
}

// Scripts written without spaces between words (or where any syllable may end a line).
bool breaksAnywhere(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) ||  // Hangul jamo
         (c >= 0x3040 && c <= 0x30FF) ||  // kana
         (c >= 0x3130 && c <= 0x318F) ||  // Hangul compatibility jamo
         (c >= 0x3400 && c <= 0x9FFF) ||  // CJK ideographs
         (c >= 0xAC00 && c <= 0xD7A3) ||  // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF);
}

struct Char {
  char32_t code;
  uint32_t glyph;
  float advance;
  float kern;  // with the previous character; dropped at the start of a line
};

struct Line {
  size_t begin;
  size_t end;  // one past the last character drawn (trailing spaces excluded)
  float width;
};

// Kerning and spacing count only between characters: three advances of 10 with spacing 2 give 34.
// The check for an empty range keeps the unsigned end - begin - 1 from wrapping round.
float widthOf(const std::vector<Char>& chars, size_t begin, size_t end, float spacing) {
  float w = 0;
  for (size_t i = begin; i < end; ++i) w += chars[i].advance + (i > begin ? chars[i].kern : 0);
  if (end > begin) w += spacing * static_cast<float>(end - begin - 1);
  return w;
}

size_t trimTrailing(const std::vector<Char>& chars, size_t begin, size_t end) {
  while (end > begin && isSpace(chars[end - 1].code)) --end;
  return end;
}

// Greedy breaking of one paragraph (no "\n" inside).
void breakParagraph(const std::vector<Char>& chars, size_t begin, size_t end, float wrap,
                    float spacing, std::vector<Line>& lines) {
  size_t start = begin;
  while (true) {
    if (wrap <= 0) {
      size_t e = trimTrailing(chars, start, end);
      lines.push_back({start, e, widthOf(chars, start, e, spacing)});
      return;
    }
    size_t lastSpace = 0, lastSyllable = 0;  // break before this index; 0 = none yet
    float w = 0;
    size_t i = start;
    size_t breakAt = end;
    for (; i < end; ++i) {
      const Char& c = chars[i];
      if (i > start) {
        if (isSpace(chars[i - 1].code) && !isSpace(c.code)) lastSpace = i;
        // One such character on either side is enough. This runs before the overflow test, so the
        // character that overflows may itself start the next line.
        if (!isSpace(c.code) && !isSpace(chars[i - 1].code) &&
            (breaksAnywhere(c.code) || breaksAnywhere(chars[i - 1].code)))
          lastSyllable = i;
      }
      w += c.advance + (i > start ? spacing + c.kern : 0);
      // Spaces may run past the wrap width, as they are trimmed from the line's end. Requiring i >
      // start leaves at least one character on each line, so the loop always advances. With wrap
      // 30 and advances of 10, "ab cd" overflows at c (40): the break falls at index 3 and the
      // first line is "ab", 20 wide.
      if (!isSpace(c.code) && w > wrap && i > start) {
        breakAt = lastSpace > start ? lastSpace : lastSyllable > start ? lastSyllable : i;
        break;
      }
    }
    if (breakAt >= end) {
      size_t e = trimTrailing(chars, start, end);
      lines.push_back({start, e, widthOf(chars, start, e, spacing)});
      return;
    }
    size_t e = trimTrailing(chars, start, breakAt);
    lines.push_back({start, e, widthOf(chars, start, e, spacing)});
    start = breakAt;
    while (start < end && isSpace(chars[start].code)) ++start;
    if (start >= end) return;
  }
}

}  // namespace

TextLayout TextLayout::make(Font& font, const std::u32string& text, const TextStyle& style) {
  std::vector<Char> chars;
  chars.reserve(text.size());
  uint32_t previous = 0;
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      // The newline stays in the array as a zero-width paragraph mark, and resetting previous
      // stops kerning across it.
      chars.push_back({c, 0, 0, 0});
      previous = 0;
      continue;
    }
    // A tab is measured and kerned as a space, while its own code is kept for the space tests.
    const Font::Glyph& g = font.glyph(c == U'\t' ? U' ' : c);
    chars.push_back({c, g.index, g.advance, font.kerning(previous, g.index)});
    previous = g.index;
  }
  const float margin = std::max(0.0f, style.margin);
  // At least 1, because breakParagraph takes 0 as no wrapping: width 15 with margin 10 still
  // wraps, one character to a line if advances exceed 1.
  const float wrap = style.width > 0 ? std::max(1.0f, style.width - 2 * margin) : 0;

  std::vector<Line> lines;
  if (!chars.empty()) {
    size_t begin = 0;
    // Runs one past the end to close the last paragraph, so "a\n" gives two lines, the second
    // empty.
    for (size_t i = 0; i <= chars.size(); ++i) {
      if (i == chars.size() || chars[i].code == U'\n') {
        breakParagraph(chars, begin, i, wrap, style.letterSpacing, lines);
        begin = i + 1;
      }
    }
  }
  TextLayout out;
  float widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  const float lineHeight = style.lineHeight > 0 ? style.lineHeight : font.lineHeight();
  const float textHeight = lineHeight * static_cast<float>(lines.size());
  out.width = style.width > 0 ? style.width : (lines.empty() ? 0 : widest + 2 * margin);
  out.height = style.height > 0 ? style.height : (lines.empty() ? 0 : textHeight + 2 * margin);

  const float innerWidth = out.width - 2 * margin;
  const float innerHeight = out.height - 2 * margin;
  float top = out.height - margin;
  // When the text is taller than a fixed box the difference is negative: centred text spills over
  // both edges equally, bottom-aligned text over the top.
  if (style.vAlign == TextVAlign::Center) top -= (innerHeight - textHeight) / 2;
  if (style.vAlign == TextVAlign::Bottom) top -= innerHeight - textHeight;
  const float band = font.ascender() - font.descender();
  const float alignFactor = style.align == TextAlign::Left     ? 0.0f
                            : style.align == TextAlign::Center ? 0.5f
                                                               : 1.0f;

  for (size_t n = 0; n < lines.size(); ++n) {
    const Line& l = lines[n];
    out.lineWidths.push_back(l.width);
    // Centres the ascender-to-descender band in the line height: with ascender 12, descender -4
    // and line height 20, the first baseline is 2 + 12 = 14 below top.
    const float baseline =
        top - lineHeight * static_cast<float>(n) - (lineHeight - band) / 2 - font.ascender();
    float x = margin + (innerWidth - l.width) * alignFactor;
    for (size_t i = l.begin; i < l.end; ++i) {
      if (i > l.begin) x += chars[i].kern;
      if (!isSpace(chars[i].code)) out.glyphs.push_back({chars[i].glyph, x, baseline});
      x += chars[i].advance + style.letterSpacing;
    }
  }
  return out;
}

}  // namespace engine
