/*
 * Turns a string into placed glyphs and draws them in up to three layers. The setters that affect
 * measurement store their value and call relayout, which rebuilds _layout and the content size
 * from the font, code points and style; colours and the shadow are only read when drawing. A
 * missing font is a normal state: _font stays null, the label keeps its requested box and draw
 * returns early.
 */
#include "engine/scene/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/DrawList.h"
#include "engine/text/Utf8.h"

namespace engine {

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextAlign hAlign, TextVAlign vAlign) {
  return createRef<Label>([&](Label& l) {
    return l.initWithTTF(text, TTFConfig{fontFile, fontSize}, dimensions, hAlign, vAlign);
  });
}

bool Label::initWithTTF(const std::string& text, const TTFConfig& config, const Size& dimensions,
                        TextAlign hAlign, TextVAlign vAlign) {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  _text = text;
  // Kept decoded, so that a change of style or font can lay the text out again without parsing it.
  _codePoints = decodeUtf8(text);
  _config = config;
  _style.width = std::max(0.0f, dimensions.width);
  _style.height = std::max(0.0f, dimensions.height);
  _style.align = hAlign;
  _style.vAlign = vAlign;
  loadFont();
  relayout();
  return true;
}

void Label::loadFont() {
  // Dropped first, so each early return below leaves the label without a font rather than with the
  // previous one.
  _font.reset();
  if (_config.fontFilePath.empty()) {
    warn("label: no font file given");
    return;
  }
  FileUtils& files = FileUtils::getInstance();
  if (!files.exists(_config.fontFilePath)) {
    if (files.firstFailure(_config.fontFilePath)) {
      warn("label: font file %s not found", _config.fontFilePath.c_str());
    }
    return;
  }
  _font = Font::load(files.fullPath(_config.fontFilePath), _config.fontSize);
}

void Label::relayout() {
  // The margin has to match the outline before measuring, or the content size would leave the
  // border out.
  _style.margin = _outline;
  if (_font) {
    _layout = TextLayout::make(*_font, _codePoints, _style);
    // Rasterised on the worker meanwhile: a label is often made before it is first drawn.
    std::vector<uint32_t> glyphs;
    glyphs.reserve(_layout.glyphs.size());
    for (const TextLayout::Placed& p : _layout.glyphs) glyphs.push_back(p.glyph);
    // These are the widths draw asks for: 0 for the fill and _outline for the border and shadow.
    _font->prepare(glyphs, 0);
    if (_outline > 0) _font->prepare(glyphs, _outline);
  } else {
    // Without a font the size is just the requested one: dimensions of 200 x 0 give a content size
    // of 200 x 0.
    _layout = TextLayout();
    _layout.width = _style.width;
    _layout.height = _style.height;
  }
  Node::setContentSize(Size(_layout.width, _layout.height));
}

void Label::setString(const std::string& text) {
  if (text == _text) return;
  _text = text;
  _codePoints = decodeUtf8(text);
  relayout();
}

void Label::setTTFConfig(const TTFConfig& config) {
  // Setting the same font again returns here and avoids both the reload and the layout.
  if (config.fontFilePath == _config.fontFilePath && config.fontSize == _config.fontSize) return;
  _config = config;
  loadFont();
  relayout();
}

void Label::setFontSize(float size) {
  setTTFConfig(TTFConfig{_config.fontFilePath, size});
}

void Label::enableOutline(const Color4B& color, float width) {
  _outlineColor = color;
  // NaN and infinite widths count as 0, as do negative ones, so the layout margin stays finite.
  const float w = std::isfinite(width) ? std::max(0.0f, width) : 0.0f;
  // The colour is stored by now and needs no new layout; only a changed width does.
  if (w == _outline) return;
  _outline = w;
  relayout();
}

void Label::enableShadow(const Color4B& color, const Size& offset, int) {
  _shadowEnabled = true;
  _shadowColor = color;
  _shadowOffset = offset;
}

void Label::setAdditionalKerning(float spacing) {
  _style.letterSpacing = spacing;
  relayout();
}

void Label::setLineHeight(float height) {
  // A negative height ends up as 0, which getLineHeight answers with the font's own.
  _style.lineHeight = std::max(0.0f, height);
  relayout();
}

float Label::getLineHeight() const {
  if (_style.lineHeight > 0) return _style.lineHeight;
  return _font ? _font->lineHeight() : 0;
}

void Label::setDimensions(float width, float height) {
  _style.width = std::max(0.0f, width);
  _style.height = std::max(0.0f, height);
  relayout();
}

void Label::setAlignment(TextAlign hAlign) {
  setAlignment(hAlign, _style.vAlign);
}

void Label::setAlignment(TextAlign hAlign, TextVAlign vAlign) {
  _style.align = hAlign;
  _style.vAlign = vAlign;
  relayout();
}

void Label::draw(DrawList& list, const AffineTransform& transform) {
  if (!_font || _layout.glyphs.empty() || _displayedOpacity == 0) return;
  // The node's colour tints the fill; its opacity fades every layer.
  const auto faded = [&](const Color4B& c, const Color3B& tint) {
    // The product is computed as int and divided by 255, so it fits a byte again; fractions are
    // cut off. A shadow alpha of 128 at opacity 128 gives 16384 / 255 = 64.
    const auto mul = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x * y / 255); };
    return premultiplied(Color3B(mul(c.r, tint.r), mul(c.g, tint.g), mul(c.b, tint.b)),
                         mul(c.a, _displayedOpacity));
  };
  // Bottom to top: shadow, outline, fill.
  if (_shadowEnabled) {
    // Uses the outline width, so the shadow has the shape of the bordered text. The white tint
    // leaves its colour unchanged by the node's colour.
    list.addGlyphs(*_font, _layout, _outline, Vec2(_shadowOffset.width, _shadowOffset.height),
                   transform, faded(_shadowColor, Color3B::white()), BlendMode::Normal);
  }
  if (_outline > 0) {
    list.addGlyphs(*_font, _layout, _outline, Vec2(), transform,
                   faded(_outlineColor, Color3B::white()), BlendMode::Normal);
  }
  list.addGlyphs(*_font, _layout, 0, Vec2(), transform, faded(_textColor, _displayedColor),
                 BlendMode::Normal);
}

}  // namespace engine
