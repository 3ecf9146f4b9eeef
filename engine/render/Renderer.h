#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/asset/Image.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/render/DrawList.h"

namespace engine {

class Texture;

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

// A backend: it executes frames the Director has recorded once, each a finished DrawList
// (with the glyph atlas it drew from). Nodes never talk to it, nor to the GPU.
class Renderer {
 public:
  virtual ~Renderer() = default;

  // Pixels of the framebuffer a frame fills; the design area is stretched over all of it
  // unless a viewport says where it goes. Renderers without pixels ignore both.
  virtual void setDrawableSize(int /*width*/, int /*height*/) {}
  // The rectangle of the drawable the design area is drawn in, from its bottom-left corner in
  // pixels; the rest of the drawable is black. An empty one means the whole drawable.
  virtual void setViewport(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}

  // Executes a finished frame (cleared to its backdrop, then presented); `previous` is the one
  // recorded before it, so a frame that repeats it can be left undrawn. Then the frame's
  // stats, counted as recorded, whatever reached the screen.
  void draw(const DrawList& frame, const DrawList& previous);
  RenderStats getFrameStats() const { return _stats; }

  // Sends a texture to the GPU now rather than on its first draw (preloaded pictures, a few
  // per frame, before the frame is executed; counted in its uploads). Renderers without a GPU
  // take it as uploaded.
  virtual void prepareTexture(Texture& texture);

  // Idle frames, for window loops: when on, a frame that repeats the last drawn one exactly is
  // not drawn, and framePresented() says false so the loop presents nothing new.
  // redrawNextFrame() draws the next frame anyway (the window was exposed). Renderers that
  // always draw ignore the setting and say true.
  virtual void setSkipUnchangedFrames(bool /*skip*/) {}
  virtual void redrawNextFrame() {}
  virtual bool framePresented() const { return true; }
  // Waits until everything executed so far is drawn (a GPU's or a software rasteriser's own
  // threads). Window loops call it once a frame is presented, benchmarks before reading a
  // clock; renderers that draw as they execute return at once.
  virtual void finish() {}
  // The backend found, drawing a frame, that it cannot draw in its context (its shaders do not
  // build there); a window loop then gives up with an error.
  virtual bool broken() const { return false; }

  // The next frame, once executed, at its design size (rows from the top, opaque); several
  // requests for one frame all get it. A renderer without pixels hands over an empty image at
  // once.
  virtual void requestCapture(std::function<void(Image)> done) { done(Image()); }

 protected:
  virtual void execute(const DrawList& frame, const DrawList& previous) = 0;
  // Textures sent to the GPU since the last frame was executed, that one included; the count
  // starts again after it is read.
  virtual unsigned takeUploadCount() { return 0; }

 private:
  RenderStats _stats;
};

// Draws nothing, for runs without a GPU and tests: the textures a frame uses count as uploaded
// (their CPU copies go as after an upload), and it remembers the batches of the last frame.
class NullRenderer : public Renderer {
 public:
  // A batch of the last frame: what it samples, how much it holds, the clip depth it is
  // drawn at, the bounds of its vertices and the colour of the first one.
  struct Draw {
    const Texture* texture = nullptr;
    int glyphPage = -1;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    BlendMode blend = BlendMode::Normal;
    int stencilDepth = 0;
    Rect bounds;
    Color4B color;
  };

  // Batches of the last frame executed (kept until the next one).
  const std::vector<Draw>& getDraws() const { return _draws; }
  unsigned getFrameCount() const { return _frames; }
  // Remembering can be turned off for benchmarks; counting continues.
  void setRecording(bool recording) { _recording = recording; }

 protected:
  void execute(const DrawList& frame, const DrawList& previous) override;

 private:
  std::vector<Draw> _draws;
  unsigned _frames = 0;
  bool _recording = true;
};

}  // namespace engine
