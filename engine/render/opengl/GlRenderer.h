#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/asset/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

// Executes frames with OpenGL (the ES 2.0 subset) in the current context: each batch of the
// list is one draw call. Textures upload on first draw into their backend slot and are freed
// with the texture; the pages of the frame's glyph atlas upload the rows that changed.
class GlRenderer : public Renderer {
 public:
  // The program a batch is drawn with, with the mask's alpha test or not and the colour as
  // alpha alone or not: GLSL that builds as ES 1.00 and desktop 1.10 (for a plain GL program
  // to draw the same way, in benchmarks).
  struct ProgramSource {
    std::string vertex, fragment;
  };
  static ProgramSource programSource(bool alphaTest, bool alphaOnly);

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
  void prepareTexture(Texture& texture) override;

  // The next frame is drawn at its design size into an offscreen target, handed over as an
  // image (rows from the top, opaque), then shown as usual.
  void requestCapture(std::function<void(Image)> done) override;
  // Idle frames: a frame that records exactly what the last drawn one did and uploads nothing
  // is not drawn again. Captures are taken either way.
  void setSkipUnchangedFrames(bool skip) override;
  // Headless runs with screenshots: only frames with a capture asked for are drawn (the
  // glyph rows and textures they use upload on the next drawn frame).
  void setDrawOnlyCapturedFrames(bool only);
  void redrawNextFrame() override;
  bool framePresented() const override;
  void finish() override;

  // Textures (glyph pages included) this renderer holds on the GPU now.
  size_t residentTextureCount() const;
  // "OpenGL ES 3.2 Mesa ..., llvmpipe" and the like, for log lines.
  std::string description() const;

 protected:
  void execute(const DrawList& frame, const DrawList& previous) override;
  unsigned takeUploadCount() override;

 private:
  struct State;
  explicit GlRenderer(std::unique_ptr<State> state);
  std::unique_ptr<State> _state;
};

}  // namespace engine
