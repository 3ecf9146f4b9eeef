#pragma once

#include <memory>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"

namespace engine {

// A TrueType font file by asset path and a size in points.
struct TTFConfig {
  std::string fontFilePath;
  float fontSize = 12;
};

// Text in a TrueType font. Its content size is the measured size of the laid-out text (plus the
// outline on every side), known at once and without a GPU, so layouts can depend on it. Every
// change of text, font or style lays the text out again. Anchor in the middle by default.
class Label : public Node {
 public:
  // dimensions: (0, 0) sizes the label to its text; a width wraps lines at it; a height fixes
  // the box (0 = as tall as the lines). A font that cannot be loaded gives a label that shows
  // nothing (and a log line naming the file), never null.
  static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                              const Size& dimensions = Size(), TextAlign hAlign = TextAlign::Left,
                              TextVAlign vAlign = TextVAlign::Top);

  const char* getTypeName() const override { return "Label"; }

  void setString(const std::string& text);
  const std::string& getString() const { return _text; }

  void setTTFConfig(const TTFConfig& config);
  const TTFConfig& getTTFConfig() const { return _config; }
  void setFontSize(float size);
  float getFontSize() const { return _config.fontSize; }

  // Fill colour of the glyphs; the node's colour and opacity tint it further.
  void setTextColor(const Color4B& color) { _textColor = color; }
  const Color4B& getTextColor() const { return _textColor; }

  // A border of the given width around every glyph, drawn below it; grows the label by the
  // width on every side. Width 0 turns it off.
  void enableOutline(const Color4B& color, float width);
  void disableOutline() { enableOutline(_outlineColor, 0); }
  float getOutlineSize() const { return _outline; }
  const Color4B& getOutlineColor() const { return _outlineColor; }
  // A copy of the (outlined) text below everything, moved by offset points. Only sharp shadows
  // are drawn: a blur is accepted and ignored.
  void enableShadow(const Color4B& color = Color4B(0, 0, 0, 128), const Size& offset = Size(2, -2),
                    int blurRadius = 0);
  void disableShadow() { _shadowEnabled = false; }
  bool isShadowEnabled() const { return _shadowEnabled; }
  const Size& getShadowOffset() const { return _shadowOffset; }
  const Color4B& getShadowColor() const { return _shadowColor; }

  // Extra space after every glyph but the last of a line (negative tightens).
  void setAdditionalKerning(float spacing);
  float getAdditionalKerning() const { return _style.letterSpacing; }
  // Distance between baselines; 0 = the font's.
  void setLineHeight(float height);
  float getLineHeight() const;

  void setDimensions(float width, float height);
  Size getDimensions() const { return {_style.width, _style.height}; }
  void setWidth(float width) { setDimensions(width, _style.height); }
  void setHeight(float height) { setDimensions(_style.width, height); }
  void setAlignment(TextAlign hAlign);
  void setAlignment(TextAlign hAlign, TextVAlign vAlign);
  void setHorizontalAlignment(TextAlign hAlign) { setAlignment(hAlign, _style.vAlign); }
  void setVerticalAlignment(TextVAlign vAlign) { setAlignment(_style.align, vAlign); }
  TextAlign getHorizontalAlignment() const { return _style.align; }
  TextVAlign getVerticalAlignment() const { return _style.vAlign; }

  int getStringNumLines() const { return static_cast<int>(_layout.lineCount()); }
  // The laid-out glyphs (block coordinates = the label's own, origin bottom-left).
  const TextLayout& getLayout() const { return _layout; }
  // Null when the font file could not be loaded.
  Font* getFont() const { return _font.get(); }

  void draw(DrawList& list, const AffineTransform& transform) override;

 private:
  bool initWithTTF(const std::string& text, const TTFConfig& config, const Size& dimensions,
                   TextAlign hAlign, TextVAlign vAlign);
  void loadFont();
  void relayout();

  std::string _text;
  std::u32string _codePoints;
  TTFConfig _config;
  std::shared_ptr<Font> _font;
  TextStyle _style;
  TextLayout _layout;

  Color4B _textColor;
  float _outline = 0;
  Color4B _outlineColor{0, 0, 0, 255};
  bool _shadowEnabled = false;
  Color4B _shadowColor{0, 0, 0, 128};
  Size _shadowOffset{2, -2};
};

}  // namespace engine
