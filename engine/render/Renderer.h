#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/asset/Image.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

class DrawList;
class Font;
class GlyphAtlas;
class Texture;
struct TextLayout;

// How a draw combines with what is below it. Colours arrive premultiplied by alpha.
enum class BlendMode {
  Normal,    // src + dst * (1 - src.a)
  Additive,  // src + dst
};

// What a frame cost, for benchmarks and the trace.
struct RenderStats {
  unsigned drawCalls = 0;
  // Of them, those that reach the pixels: an opaque colour over the whole screen becomes the
  // frame's clear and hides what was drawn before it (0: the frame is one colour).
  unsigned shownDrawCalls = 0;
  unsigned quads = 0;           // triangles / 2
  unsigned textureUploads = 0;  // textures sent to the GPU (glyph pages included)
  unsigned glyphsRasterised = 0;
};

// One corner of what a node draws: a point in design coordinates already transformed by the
// node's world transform, the colour premultiplied with the node's cascaded opacity and tint,
// and a texture coordinate in [0, 1], u to the right and v down from the picture's top-left
// texel (rows as the image stores them); ignored when drawing without a texture.
struct Vertex {
  Vec2 position;
  Color4F color;
  Vec2 texCoord;
};

// What nodes draw through, in tree order. Nodes never talk to the GPU.
class Renderer {
 public:
  virtual ~Renderer() = default;

  // Pixels of the framebuffer a frame fills; the design area is stretched over all of it
  // unless a viewport says where it goes. Renderers without pixels ignore both.
  virtual void setDrawableSize(int /*width*/, int /*height*/) {}
  // The rectangle of the drawable the design area is drawn in, from its bottom-left corner in
  // pixels; the rest of the drawable is black. An empty one means the whole drawable.
  virtual void setViewport(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}

  // A frame of the given design size begins (cleared to black) and ends (presented).
  virtual void beginFrame(const Size& designSize) = 0;
  virtual void endFrame() = 0;

  // Indexed triangles; texture null draws solid colour.
  virtual void drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                             const uint16_t* indices, size_t indexCount, BlendMode blend) = 0;

  // Corners in the order bottom-left, bottom-right, top-left, top-right.
  void drawQuad(const Texture* texture, const Vertex corners[4], BlendMode blend) {
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    drawTriangles(texture, corners, 4, kIndices, 6, blend);
  }

  // Text: the glyphs of a layout (font, layout, outline, offset, transform, colour, blend),
  // each grown by `outline` points when above 0, moved by `offset` in the node's space, then
  // mapped by the node's transform; colour premultiplied. Glyph bitmaps are the renderer's
  // business, so a renderer that shows nothing skips them.
  virtual void drawGlyphs(Font&, const TextLayout&, float, const Vec2&, const AffineTransform&,
                          const Color4F&, BlendMode) {}

  // Clipping: draws between beginStencilMask and beginStencilContent only write the mask
  // (texels whose alpha, 0..1, is at least the threshold; 0 takes the whole drawn area);
  // draws after beginStencilContent show only inside the mask (outside when inverted) until
  // endStencil. Clips nest.
  virtual void beginStencilMask(float alphaThreshold) = 0;
  virtual void beginStencilContent(bool inverted) = 0;
  virtual void endStencil() = 0;

  // Sends a texture to the GPU now rather than on its first draw (preloaded pictures, a few
  // per frame, between beginFrame and endFrame; counted in the frame's uploads). Renderers
  // without a GPU ignore it.
  virtual void prepareTexture(const Texture& /*texture*/) {}

  // The last frame ended.
  virtual RenderStats getFrameStats() const = 0;

  // Idle frames, for window loops: when on, a frame that repeats the last drawn one exactly is
  // not drawn, and framePresented() says false so the loop presents nothing new.
  // redrawNextFrame() draws the next frame anyway (the window was exposed). Renderers that
  // always draw ignore the setting and say true.
  virtual void setSkipUnchangedFrames(bool /*skip*/) {}
  virtual void redrawNextFrame() {}
  virtual bool framePresented() const { return true; }
  // The backend found, drawing a frame, that it cannot draw in its context (its shaders do not
  // build there); a window loop then gives up with an error.
  virtual bool broken() const { return false; }

  // The next frame, once ended, at its design size (rows from the top, opaque); several
  // requests for one frame all get it. A renderer without pixels hands over an empty image at
  // once.
  virtual void requestCapture(std::function<void(Image)> done) { done(Image()); }
};

// Draws nothing and remembers what it was asked to draw, for runs without a GPU and tests. It
// batches as the GL renderer does (the same DrawList and glyph atlas), so its frame stats
// count the draw calls and quads a GPU would get; it uploads nothing.
class NullRenderer : public Renderer {
 public:
  NullRenderer();
  ~NullRenderer() override;
  NullRenderer(const NullRenderer&) = delete;
  NullRenderer& operator=(const NullRenderer&) = delete;

  struct Draw {
    const Texture* texture = nullptr;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    BlendMode blend = BlendMode::Normal;
    int stencilDepth = 0;
    // Bounds of the vertices and the colour of the first one.
    Rect bounds;
    Color4F color;
  };
  // One drawGlyphs call: what was asked, and the pens of the glyphs mapped to design points.
  struct GlyphDraw {
    size_t glyphCount = 0;
    float outline = 0;
    Vec2 offset;
    Color4F color;
    int stencilDepth = 0;
    Rect penBounds;  // bounds of the moved, transformed pens on their baselines
  };

  void beginFrame(const Size& designSize) override;
  void endFrame() override;
  void drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                     const uint16_t* indices, size_t indexCount, BlendMode blend) override;
  void drawGlyphs(Font& font, const TextLayout& layout, float outline, const Vec2& offset,
                  const AffineTransform& transform, const Color4F& color, BlendMode blend) override;
  void beginStencilMask(float alphaThreshold) override;
  void beginStencilContent(bool inverted) override;
  void endStencil() override;
  void prepareTexture(const Texture& texture) override;
  RenderStats getFrameStats() const override { return _stats; }

  // Draws of the last frame begun (kept after endFrame until the next beginFrame).
  const std::vector<Draw>& getDraws() const { return _draws; }
  const std::vector<GlyphDraw>& getGlyphDraws() const { return _glyphDraws; }
  unsigned getFrameCount() const { return _frames; }
  // Recording can be turned off for benchmarks; counting continues.
  void setRecording(bool recording) { _recording = recording; }
  size_t getDrawCount() const { return _drawCount; }

 private:
  std::vector<Draw> _draws;
  std::vector<GlyphDraw> _glyphDraws;
  RenderStats _stats;
  uint64_t _rasterisedBefore = 0;  // the atlas count when the frame began
  unsigned _frames = 0;
  size_t _drawCount = 0;
  int _stencilDepth = 0;
  bool _recording = true;
  std::unique_ptr<DrawList> _list;
  std::unique_ptr<GlyphAtlas> _atlas;
};

}  // namespace engine
