#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/asset/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

// Draws the scene with OpenGL (the ES 2.0 subset) into the current context. Consecutive draws
// that share texture, blend mode and program go out in one draw call. Textures upload on first
// draw into their backend slot and are freed with the texture. Glyphs are rasterised once into
// atlas pages of its own.
class GlRenderer : public Renderer {
 public:
  using Stats = RenderStats;

  // Needs a current context; getProc resolves GL entry points by name. Null, with a log
  // line, when the context lacks the entry points the renderer needs. Its shaders are linked
  // by the first frame that draws (see broken()), or by linkShaders().
  static std::unique_ptr<GlRenderer> create(const std::function<void*(const char*)>& getProc);
  // Links the program most batches use now; false, with a log line, when the context cannot
  // run our shaders.
  bool linkShaders();
  // A frame found that the context cannot run our shaders: nothing but clears is drawn.
  bool broken() const override;
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void setDrawableSize(int width, int height) override;
  void setViewport(int x, int y, int width, int height) override;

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

  // The next frame is drawn at its design size into an offscreen target, handed over as an
  // image (rows from the top, opaque), then shown as usual.
  void requestCapture(std::function<void(Image)> done) override;
  // Idle frames: a frame that records exactly what the last drawn one did and uploads nothing
  // is not drawn again. Captures are taken either way.
  void setSkipUnchangedFrames(bool skip) override;
  // Headless runs with screenshots: only frames with a capture asked for are drawn. What
  // nodes record (glyphs rasterised into the atlas, uploads on the next drawn frame) stays
  // as it would be.
  void setDrawOnlyCapturedFrames(bool only);
  void redrawNextFrame() override;
  bool framePresented() const override;
  // Waits until the GPU has drawn everything asked so far (benchmarks).
  void finish();

  RenderStats getFrameStats() const override;
  // Summed over every frame so far.
  const Stats& totalStats() const;
  // Textures (glyph pages included) this renderer holds on the GPU now.
  size_t residentTextureCount() const;
  // "OpenGL ES 3.2 Mesa ..., llvmpipe" and the like, for log lines.
  std::string description() const;

 private:
  struct State;
  explicit GlRenderer(std::unique_ptr<State> state);
  std::unique_ptr<State> _state;
};

}  // namespace engine
