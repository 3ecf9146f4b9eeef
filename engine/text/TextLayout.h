#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/Font.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

// What shapes a block of text besides the font.
struct TextStyle {
  TextAlign align = TextAlign::Left;
  TextVAlign vAlign = TextVAlign::Top;
  float width = 0;          // wrap width; 0 = no wrapping, lines as long as they are
  float height = 0;         // box height; 0 = as tall as the lines
  float letterSpacing = 0;  // added after every glyph but the last of a line
  float lineHeight = 0;     // distance between baselines; 0 = the font's
  float margin = 0;         // room kept on every side (outline), inside a fixed box too
};

// A laid-out block: glyph pens in block coordinates (origin bottom-left, y up) and its size.
struct TextLayout {
  struct Placed {
    uint32_t glyph = 0;
    float x = 0;  // pen on the baseline
    float y = 0;
  };
  std::vector<Placed> glyphs;
  std::vector<float> lineWidths;
  float width = 0;
  float height = 0;

  size_t lineCount() const { return lineWidths.size(); }

  // Breaks text into lines: at "\n", and when a wrap width is set, greedily at the last space
  // that fits, else between Hangul or CJK characters, else (one word longer than the line)
  // before the first character that does not fit.
  static TextLayout make(Font& font, const std::u32string& text, const TextStyle& style);
};

}  // namespace engine
