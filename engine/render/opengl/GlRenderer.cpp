#include "engine/render/opengl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/asset/Texture.h"
#include "engine/base/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/opengl/GlApi.h"

namespace engine {
namespace {

// No #version line: GLSL ES 1.00 on an ES context, GLSL 1.10 on a desktop one. With
// ALPHA_ONLY (batches whose colours are white scaled by alpha) the alpha rides with the
// texture coordinates in one varying: a software rasteriser sets up fewer values per
// triangle, and the products stay the same, so the pixels do too.
const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform vec4 u_projection;
#ifdef ALPHA_ONLY
varying vec3 v_texCoordAlpha;
#else
varying vec4 v_color;
varying vec2 v_texCoord;
#endif
void main() {
  gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
#ifdef ALPHA_ONLY
  v_texCoordAlpha = vec3(a_texCoord, a_color.a);
#else
  v_color = a_color;
  v_texCoord = a_texCoord;
#endif
}
)";

// The alpha test is compiled only into the programs masks use: a shader that may discard
// costs software rasterisers dearly even where it never does.
const char* const kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform float u_alphaThreshold;
#ifdef ALPHA_ONLY
varying vec3 v_texCoordAlpha;
#define COLOR vec4(v_texCoordAlpha.z)
#define TEXCOORD v_texCoordAlpha.xy
#else
varying vec4 v_color;
varying vec2 v_texCoord;
#define COLOR v_color
#define TEXCOORD v_texCoord
#endif
void main() {
  vec4 c = COLOR * texture2D(u_texture, TEXCOORD);
#ifdef ALPHA_TEST
  if (c.a < u_alphaThreshold) discard;
#endif
  gl_FragColor = c;
}
)";

enum Attribute : GLuint { kPosition = 0, kColor = 1, kTexCoord = 2 };

// What a texture of ours knows on the GPU side. The owner's liveness guards the delete: once
// the renderer (and with it the context) is gone, there is nothing left to free.
struct GlShared {
  GlApi gl;
  size_t resident = 0;
};

struct GlTexture : TextureBackendData {
  std::weak_ptr<GlShared> owner;
  GLuint name = 0;
  ~GlTexture() override {
    if (auto shared = owner.lock()) {
      shared->gl.DeleteTextures(1, &name);
      --shared->resident;
    }
  }
};

}  // namespace

struct GlRenderer::State {
  std::shared_ptr<GlShared> shared = std::make_shared<GlShared>();
  GlApi& gl = shared->gl;
  struct Program {
    GLuint id = 0;
    GLint uProjection = -1, uTexture = -1, uThreshold = -1;
    bool tried = false;  // linked, or failed to
  };
  // [alpha test][alpha only]. Linking costs milliseconds on a software rasteriser (the first
  // one also starts the driver's compiler), so each is linked when a frame first needs it,
  // off the way to a first frame that is one colour.
  Program programs[2][2];
  const Program* current = nullptr;
  Size projected{0, 0};  // the design size the programs' projection is set for
  GLuint vbo = 0, ibo = 0;
  // Bytes the buffers hold: refilled in place while a frame fits, doubled when one does not,
  // so steady frames make the driver allocate nothing.
  size_t vboBytes = 0, iboBytes = 0;
  GLuint white = 0;  // 1 x 1 opaque white: solid colour through the textured path
  std::string description;

  int drawableWidth = 0, drawableHeight = 0;
  int viewport[4] = {0, 0, 0, 0};  // x, y, width, height; empty: the whole drawable

  // The frame being executed (twice when a capture is asked for).
  const DrawList* list = nullptr;
  bool redraw = true;  // what is on screen is not the frame recorded before this one
  bool presented = false;
  bool skipUnchanged = false;
  bool drawOnlyCaptured = false;

  // GL textures of the atlas's pages, for the atlas they were made from.
  const GlyphAtlas* pagesAtlas = nullptr;
  std::vector<GLuint> pages;

  std::vector<std::function<void(Image)>> captures;  // all get the same frame
  unsigned uploads = 0;                              // since the last frame's execution ended

  ~State() {
    if (!gl.DeleteProgram) return;
    dropPages();
    gl.DeleteTextures(1, &white);
    gl.DeleteBuffers(1, &vbo);
    gl.DeleteBuffers(1, &ibo);
    for (auto& row : programs) {
      for (Program& p : row) {
        if (p.id) gl.DeleteProgram(p.id);
      }
    }
  }

  GLuint compile(GLenum type, const char* source) {
    GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char info[512] = {};
      gl.GetShaderInfoLog(shader, sizeof(info), nullptr, info);
      warn("render: shader does not compile: %s", info);
      gl.DeleteShader(shader);
      return 0;
    }
    return shader;
  }

  bool link(Program& p, bool test, bool alphaOnly) {
    const ProgramSource source = programSource(test, alphaOnly);
    GLuint vs = compile(GL_VERTEX_SHADER, source.vertex.c_str());
    GLuint fs = compile(GL_FRAGMENT_SHADER, source.fragment.c_str());
    if (!vs || !fs) {
      if (vs) gl.DeleteShader(vs);
      if (fs) gl.DeleteShader(fs);
      return false;
    }
    p.id = gl.CreateProgram();
    gl.AttachShader(p.id, vs);
    gl.AttachShader(p.id, fs);
    gl.BindAttribLocation(p.id, kPosition, "a_position");
    gl.BindAttribLocation(p.id, kColor, "a_color");
    gl.BindAttribLocation(p.id, kTexCoord, "a_texCoord");
    gl.LinkProgram(p.id);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char info[512] = {};
      gl.GetProgramInfoLog(p.id, sizeof(info), nullptr, info);
      warn("render: shaders do not link: %s", info);
      gl.DeleteProgram(p.id);
      p.id = 0;
      return false;
    }
    p.uProjection = gl.GetUniformLocation(p.id, "u_projection");
    p.uTexture = gl.GetUniformLocation(p.id, "u_texture");
    p.uThreshold = gl.GetUniformLocation(p.id, "u_alphaThreshold");
    gl.UseProgram(p.id);
    gl.Uniform1i(p.uTexture, 0);
    return true;
  }

  // The program for a mask threshold and a batch's colours, linked on first use (with the
  // projection for `design`); null when it does not link.
  const Program* program(bool test, bool alphaOnly, const Size& design) {
    Program& p = programs[test][alphaOnly];
    if (!p.tried) {
      p.tried = true;
      if (link(p, test, alphaOnly)) {
        current = &p;
        gl.Uniform4f(p.uProjection, 2 / design.width, 2 / design.height, -1, -1);
      }
    }
    return p.id ? &p : nullptr;
  }

  bool init() {
    gl.GenBuffers(1, &vbo);
    gl.GenBuffers(1, &ibo);
    const uint8_t texel[4] = {255, 255, 255, 255};
    white = makeTexture(1, 1, texel);
    auto text = [&](GLenum what) {
      const GLubyte* s = gl.GetString(what);
      return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    description = text(GL_VERSION) + ", " + text(GL_RENDERER);
    uploads = 0;  // the white texel is no frame's
    return gl.GetError() == GL_NO_ERROR;
  }

  GLuint makeTexture(int w, int h, const uint8_t* pixels) {
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    ++uploads;
    return name;
  }

  // The GL name of what a batch samples, uploading a texture on first use.
  GLuint nameOf(const DrawSource& source) {
    if (source.glyphPage >= 0) return pageName(static_cast<size_t>(source.glyphPage));
    if (!source.texture) return white;
    return lookUp(source.texture);
  }

  GLuint lookUp(const Texture* texture) {
    auto* data = dynamic_cast<GlTexture*>(texture->backendData());
    if (data && data->owner.lock() == shared) return data->name;
    if (data) data->owner.reset();  // another renderer's; its context is not ours to touch
    auto mine = std::make_unique<GlTexture>();
    mine->owner = shared;
    const std::vector<uint8_t>& pixels = texture->pixels();
    mine->name = makeTexture(texture->pixelsWide(), texture->pixelsHigh(),
                             pixels.empty() ? nullptr : pixels.data());
    ++shared->resident;
    GLuint name = mine->name;
    // The slot is the renderer's cache, not part of the picture; the GPU holds the pixels now.
    const_cast<Texture*>(texture)->setBackendData(std::move(mine));
    texture->uploaded();
    return name;
  }

  // The GL texture of a glyph page of the frame's atlas, made (with what the page holds now)
  // on first use.
  GLuint pageName(size_t index) {
    GlyphAtlas& atlas = *list->atlas();
    while (pages.size() <= index) {
      const int size = atlas.pageSize();
      pages.push_back(makeTexture(size, size, atlas.page(pages.size()).pixels.data()));
      atlas.takeDirtyRows(pages.size() - 1);
      ++shared->resident;
    }
    return pages[index];
  }

  void dropPages() {
    for (GLuint p : pages) gl.DeleteTextures(1, &p);
    shared->resident -= pages.size();
    pages.clear();
  }

  void uploadGlyphPages() {
    if (list->atlas() != pagesAtlas) {
      dropPages();  // another atlas's pages: made again from what this one holds
      pagesAtlas = list->atlas();
    }
    if (!pagesAtlas) return;
    GlyphAtlas& atlas = *list->atlas();
    for (size_t i = 0; i < atlas.pageCount(); ++i) {
      const int size = atlas.pageSize();
      pageName(i);
      GlyphAtlas::DirtyRows rows = atlas.takeDirtyRows(i);
      if (rows.empty()) continue;
      gl.BindTexture(GL_TEXTURE_2D, pages[i]);
      gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.begin, size, rows.end - rows.begin, GL_RGBA,
                       GL_UNSIGNED_BYTE,
                       atlas.page(i).pixels.data() + static_cast<size_t>(rows.begin) * size * 4);
      ++uploads;
    }
  }

  void setStencil(GLenum func, int ref, GLenum pass, bool colour) {
    gl.StencilFunc(func, ref, 0xff);
    gl.StencilOp(GL_KEEP, GL_KEEP, pass);
    gl.ColorMask(colour, colour, colour, colour);
  }

  void drawScreenQuad() {
    // The quad recorded at the start of every frame (vertices 0..3, indices 0..5).
    gl.BindTexture(GL_TEXTURE_2D, white);
    use(0, false);
    bindVertices(0);
    gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  }

  // The program for a mask threshold (0 = none) and a batch's colours; false when it does
  // not link (the batch is not drawn).
  bool use(float threshold, bool alphaOnly) {
    const Program* p = program(threshold > 0, alphaOnly, list->designSize());
    if (!p) return false;
    if (current != p) gl.UseProgram(p->id);
    current = p;
    if (threshold > 0) gl.Uniform1f(p->uThreshold, threshold);
    return true;
  }

  void bindVertices(size_t vertexStart) {
    const GLsizei stride = sizeof(Vertex);
    const char* base = reinterpret_cast<const char*>(vertexStart * sizeof(Vertex));
    gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                           base + offsetof(Vertex, position));
    gl.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                           base + offsetof(Vertex, color));
    gl.VertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                           base + offsetof(Vertex, texCoord));
  }

  void fill(GLenum target, size_t& capacity, const void* data, size_t bytes) {
    if (bytes > capacity) {
      capacity = std::max(bytes, capacity * 2);
      gl.BufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    gl.BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  }

  // Runs the recorded frame into the bound framebuffer of the given pixel size, from its
  // backdrop on, into the part of it that `area` gives (x, y, width, height from the
  // bottom-left; null or empty: all of it), black around.
  void execute(int width, int height, const int* area = nullptr) {
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.StencilMask(0xff);
    const bool bars = area && area[2] > 0 && area[3] > 0 &&
                      (area[0] != 0 || area[1] != 0 || area[2] != width || area[3] != height);
    if (bars) {
      gl.Disable(GL_SCISSOR_TEST);
      gl.Viewport(0, 0, width, height);
      gl.ClearColor(0, 0, 0, 1);
      gl.Clear(GL_COLOR_BUFFER_BIT);
      // The backdrop's clear and every draw stay inside the picture.
      gl.Enable(GL_SCISSOR_TEST);
      gl.Scissor(area[0], area[1], area[2], area[3]);
      gl.Viewport(area[0], area[1], area[2], area[3]);
    } else {
      gl.Disable(GL_SCISSOR_TEST);
      gl.Viewport(0, 0, width, height);
    }
    const DrawList::Backdrop& backdrop = list->backdrop();
    const Color4B& clear = backdrop.color;
    gl.ClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
    gl.ClearStencil(0);
    // The stencil only matters in frames that clip.
    const bool clips = list->clips();
    gl.Clear(GL_COLOR_BUFFER_BIT | (clips ? GL_STENCIL_BUFFER_BIT : 0));
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Enable(GL_BLEND);
    // Uniforms stay with their program: the projection is set again only when the design
    // size changes (the sampler unit is set once, at link).
    const Size& design = list->designSize();
    current = nullptr;  // the frame's first batch binds its program
    if (!(projected == design)) {
      for (auto& row : programs) {
        for (const Program& p : row) {
          if (!p.id) continue;
          gl.UseProgram(p.id);
          gl.Uniform4f(p.uProjection, 2 / design.width, 2 / design.height, -1, -1);
          current = &p;
        }
      }
      projected = design;
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
    fill(GL_ARRAY_BUFFER, vboBytes, list->vertexData(), list->vertexCount() * sizeof(Vertex));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    fill(GL_ELEMENT_ARRAY_BUFFER, iboBytes, list->indexData(),
         list->indexCount() * sizeof(uint16_t));
    gl.EnableVertexAttribArray(kPosition);
    gl.EnableVertexAttribArray(kColor);
    gl.EnableVertexAttribArray(kTexCoord);

    // Stencil: where the clip at depth d shows its content the value is d, elsewhere less.
    // A mask adds one where it is drawn inside its parent; the clip's end takes it back.
    using Op = DrawList::Op;
    const std::vector<DrawList::Command>& commands = list->commands();
    for (size_t i = backdrop.firstCommand; i < commands.size(); ++i) {
      const DrawList::Command& c = commands[i];
      switch (c.op) {
        case Op::Draw: {
          if (c.indexCount == 0) break;
          gl.BindTexture(GL_TEXTURE_2D, nameOf(c.source));
          gl.BlendFunc(GL_ONE, c.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
          if (use(c.threshold, c.alphaOnly)) {
            bindVertices(c.vertexStart);
            gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(c.indexStart * sizeof(uint16_t)));
          }
          break;
        }
        case Op::MaskBegin:
          gl.Enable(GL_STENCIL_TEST);
          setStencil(GL_EQUAL, c.depth - 1, GL_INCR, false);
          break;
        case Op::ContentBegin:
          if (c.inverted) {
            // Parent minus mask: (d - 1) -> a marker above every depth, mask d -> d - 1,
            // marker -> d. Depths stay below 128, so the marker is any value with bit 7.
            setStencil(GL_EQUAL, c.depth - 1, GL_INVERT, false);
            drawScreenQuad();
            setStencil(GL_EQUAL, c.depth, GL_DECR, false);
            drawScreenQuad();
            gl.StencilFunc(GL_NOTEQUAL, c.depth, 0x80);
            gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            drawScreenQuad();
          }
          setStencil(GL_EQUAL, c.depth, GL_KEEP, true);
          break;
        case Op::ClipEnd:
          setStencil(GL_EQUAL, c.depth, GL_DECR, false);
          drawScreenQuad();
          if (c.depth <= 1) {
            gl.Disable(GL_STENCIL_TEST);
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
          } else {
            setStencil(GL_EQUAL, c.depth - 1, GL_KEEP, true);
          }
          break;
      }
    }
    gl.Disable(GL_STENCIL_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }

  Image captureFrame() {
    const int w = std::max(1, static_cast<int>(std::lround(list->designSize().width)));
    const int h = std::max(1, static_cast<int>(std::lround(list->designSize().height)));
    GLint previous = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0, colour = 0, stencil = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.GenTextures(1, &colour);
    gl.BindTexture(GL_TEXTURE_2D, colour);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    gl.GenRenderbuffers(1, &stencil);
    gl.BindRenderbuffer(GL_RENDERBUFFER, stencil);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Some drivers only take stencil packed with depth.
      constexpr GLenum kDepth24Stencil8 = 0x88F0;
      gl.RenderbufferStorage(GL_RENDERBUFFER, kDepth24Stencil8, w, h);
      gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, stencil);
    }
    Image image;
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      execute(w, h);
      image.width = w;
      image.height = h;
      image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
      gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
      // GL rows run from the bottom; images from the top.
      const size_t stride = static_cast<size_t>(w) * 4;
      std::vector<uint8_t> row(stride);
      for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = image.pixels.data() + static_cast<size_t>(y) * stride;
        uint8_t* b = image.pixels.data() + static_cast<size_t>(h - 1 - y) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
      }
    } else {
      warn("render: no offscreen target for the screenshot");
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    gl.DeleteRenderbuffers(1, &stencil);
    gl.DeleteTextures(1, &colour);
    gl.DeleteFramebuffers(1, &fbo);
    return image;
  }
};

GlRenderer::ProgramSource GlRenderer::programSource(bool alphaTest, bool alphaOnly) {
  const std::string defines = std::string(alphaTest ? "#define ALPHA_TEST 1\n" : "") +
                              (alphaOnly ? "#define ALPHA_ONLY 1\n" : "");
  return {defines + kVertexShader, defines + kFragmentShader};
}

std::unique_ptr<GlRenderer> GlRenderer::create(const std::function<void*(const char*)>& getProc) {
  auto state = std::make_unique<State>();
  std::string missing;
  if (!state->gl.load(getProc, &missing)) {
    warn("render: the GL context lacks %s", missing.c_str());
    state->gl = GlApi();
    return nullptr;
  }
  if (!state->init()) return nullptr;
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(state)));
}

GlRenderer::GlRenderer(std::unique_ptr<State> state) : _state(std::move(state)) {}

GlRenderer::~GlRenderer() = default;

void GlRenderer::setDrawableSize(int width, int height) {
  _state->drawableWidth = width;
  _state->drawableHeight = height;
  _state->redraw = true;
}

void GlRenderer::setViewport(int x, int y, int width, int height) {
  const int area[4] = {x, y, width, height};
  std::copy(area, area + 4, _state->viewport);
  _state->redraw = true;
}

void GlRenderer::execute(const DrawList& frame, const DrawList& previous) {
  State& s = *_state;
  s.list = &frame;
  s.uploadGlyphPages();
  const bool captured = !s.captures.empty();
  if (captured) {
    auto waiting = std::move(s.captures);
    s.captures.clear();
    const Image image = s.captureFrame();
    for (auto& done : waiting) done(image);
  }
  const bool unchanged = s.skipUnchanged && !s.redraw && s.uploads == 0 && frame.sameAs(previous);
  s.presented = !unchanged && (!s.drawOnlyCaptured || captured);
  if (s.presented) {
    const Size& design = frame.designSize();
    const int w = s.drawableWidth > 0 ? s.drawableWidth : static_cast<int>(design.width);
    const int h = s.drawableHeight > 0 ? s.drawableHeight : static_cast<int>(design.height);
    s.execute(w, h, s.viewport);
    s.redraw = false;
  } else if (!unchanged) {
    s.redraw = true;  // the screen shows an older frame
  }
  s.list = nullptr;
}

unsigned GlRenderer::takeUploadCount() {
  const unsigned uploads = _state->uploads;
  _state->uploads = 0;
  return uploads;
}

void GlRenderer::setSkipUnchangedFrames(bool skip) {
  _state->skipUnchanged = skip;
  _state->redraw = true;
}

void GlRenderer::setDrawOnlyCapturedFrames(bool only) {
  _state->drawOnlyCaptured = only;
  _state->redraw = true;
}

void GlRenderer::redrawNextFrame() {
  _state->redraw = true;
}

bool GlRenderer::framePresented() const {
  return _state->presented;
}

void GlRenderer::prepareTexture(Texture& texture) {
  _state->lookUp(&texture);
}

void GlRenderer::requestCapture(std::function<void(Image)> done) {
  if (done) _state->captures.push_back(std::move(done));
}

bool GlRenderer::linkShaders() {
  return _state->program(false, false, Size(1024, 614)) != nullptr;
}

bool GlRenderer::broken() const {
  const State::Program& plain = _state->programs[0][0];
  return plain.tried && !plain.id;
}

void GlRenderer::finish() {
  _state->gl.Finish();
}

size_t GlRenderer::residentTextureCount() const {
  return _state->shared->resident;
}

std::string GlRenderer::description() const {
  return _state->description;
}

}  // namespace engine
