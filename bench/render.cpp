// Frames of the GL renderer offscreen: 2,000 and 10,000 sprites from one atlas (and the same quads
// through SDL's own renderer, side by side), and 200 outlined labels whose glyphs must not be
// rasterised again after the first frame.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/PlainGl.h"
#include "engine/asset/Texture.h"
#include "engine/platform/sdl/SdlGl.h"
#include "engine/render/DrawList.h"
#include "engine/render/opengl/GlApi.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/setup/OffscreenContext.h"

namespace {

using namespace engine;

// The atlas side is 8 * 32 = 256 texels, and spriteScene wraps its frame index at 8 * 8 = 64.
constexpr int kAtlasCells = 8;  // 8 x 8 frames of 32 x 32 texels
constexpr int kCell = 32;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";

// Created on the first call and kept until the program exits. A failed creation is kept too: later
// calls return the same null without a second try, so callers check the result before using it.
OffscreenContext* context() {
  static std::unique_ptr<OffscreenContext> c = OffscreenContext::create();
  return c.get();
}

// Built once and shared by the sprites, SdlSide and PlainGl. The last two upload their own copy
// from its pixels(), so all sides sample the same texels.
Texture* atlas() {
  static Texture* texture = [] {
    Image image;
    image.width = image.height = kAtlasCells * kCell;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        const int cx = x % kCell - kCell / 2, cy = y % kCell - kCell / 2;
        // Each cell holds a disc around its texel (16, 16). In row 16, x = 0 gives cx = -16 and
        // 256 < 256 fails, so it is transparent; x = 1 gives 225 and is opaque.
        const uint8_t a = cx * cx + cy * cy < (kCell / 2) * (kCell / 2) ? 255 : 0;
        // Colour is multiplied by alpha here because the blending uses a source factor of ONE:
        // outside the disc all four bytes must be 0 or the corners would show. The cast wraps
        // large values, so x = 40 gives 280, stored as 24.
        p[0] = static_cast<uint8_t>((x * 7) * a / 255);
        p[1] = static_cast<uint8_t>((y * 5) * a / 255);
        p[2] = static_cast<uint8_t>(200 * a / 255);
        p[3] = a;
      }
    }
    Texture* t = Texture::create(std::move(image), "bench-atlas");
    // This reference belongs to the static pointer and is not given back here, so the texture
    // outlasts the scenes that each benchmark purges.
    t->retain();
    return t;
  }();
  return texture;
}

// A scene of sprites spread over the design area, each a frame of the atlas, turned and faded.
Scene* spriteScene(std::vector<Sprite*>& sprites, int count) {
  Scene* scene = Scene::create();
  for (int i = 0; i < count; ++i) {
    // Sprite 75 takes cell 11, which is column 3 of row 1, so its frame starts at texel (96, 32).
    const int cell = i % (kAtlasCells * kAtlasCells);
    const Rect rect(static_cast<float>(cell % kAtlasCells * kCell),
                    static_cast<float>(cell / kAtlasCells * kCell), kCell, kCell);
    Sprite* s = Sprite::createWithTexture(atlas(), rect);
    // The steps 37 and 53 share no factor with 1024 and 614, so neighbours in drawing order land
    // far apart: sprite 100 sits at (628, 388).
    s->setPosition(static_cast<float>((i * 37) % 1024), static_cast<float>((i * 53) % 614));
    s->setRotation(static_cast<float>(i % 360));
    // Stays within 128 to 255, so every sprite remains visible and nearly all of them need real
    // blending.
    s->setOpacity(static_cast<uint8_t>(128 + i % 128));
    scene->addChild(s);
    // Plain pointers to the scene's children, good only while that scene lives; callers stop using
    // them once the director is purged.
    sprites.push_back(s);
  }
  return scene;
}

// One degree per call, so the quads differ from those of the frame before and have to be worked
// out again.
void turn(std::vector<Sprite*>& sprites) {
  for (Sprite* s : sprites) s->setRotation(s->getRotation() + 1);
}

// The sprite scene of the benchmark's size running on the offscreen renderer, its first frame
// (the atlas's upload) drawn; null, with the benchmark skipped, without a context.
OffscreenContext* runSprites(benchmark::State& state, std::vector<Sprite*>& sprites) {
  OffscreenContext* c = context();
  if (!c) {
    state.SkipWithError("no offscreen GL context");
    return nullptr;
  }
  // GL calls act on the thread's current context, and an SdlSide built just before may have left
  // its own current.
  c->makeCurrent();
  Director* director = Director::getInstance();
  // Clears what an earlier benchmark left in the shared director before the new renderer and scene
  // go in. The renderer must be set before the step below, which draws the first frame.
  director->purge();
  director->setRenderer(&c->renderer());
  director->runWithScene(spriteScene(sprites, static_cast<int>(state.range(0))));
  director->mainLoopStep(1 / 60.0f);
  return c;
}

void BM_Sprites(benchmark::State& state) {
  std::vector<Sprite*> sprites;
  OffscreenContext* c = runSprites(state, sprites);
  if (!c) return;
  Director* director = Director::getInstance();
  for (auto _ : state) {
    // Inside the timed loop, so the cost of setting the rotations counts here, unlike in the
    // comparison with SDL.
    turn(sprites);
    director->mainLoopStep(1 / 60.0f);
    // GL may queue work and return early; waiting here keeps each frame's drawing inside the
    // iteration that asked for it.
    c->renderer().finish();
  }
  // Taken as a copy before the purge, and describes the last frame alone. The atlas went up in
  // runSprites, so an upload counted here would be a repeated one.
  const RenderStats stats = c->renderer().getFrameStats();
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["quads"] = stats.quads;
  state.counters["uploads"] = stats.textureUploads;
  director->purge();
  director->setRenderer(nullptr);
}
BENCHMARK(BM_Sprites)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same quads, computed the same way, drawn by SDL's own renderer (its GL backend on the
// same offscreen driver) with SDL_RenderGeometry.
class SdlSide {
 public:
  // Returns early when the window or renderer can't be made. The texture is created last, so ok()
  // can test it alone to know that all three exist.
  explicit SdlSide(int count) {
    _window = SDL_CreateWindow("sdl", 0, 0, 1024, 614, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    _renderer = _window ? SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!_renderer) return;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(_renderer, &info);
    name = info.name;
    Texture* t = atlas();
    // SDL reads this hint when a texture is created, so it has to be set before the next call.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // filtered like ours
    // ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie in memory as
    // R, G, B, A, the order atlas() writes.
    _texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                 t->pixelsWide(), t->pixelsHigh());
    SDL_UpdateTexture(_texture, nullptr, t->pixels().data(), t->pixelsWide() * 4);
    // Premultiplied alpha, as ours.
    SDL_SetTextureBlendMode(
        _texture,
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                   SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                   SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD));
    for (int i = 0; i < count; ++i) {
      // Two triangles sharing the edge between corners 1 and 2. Quad 2 gives 8, 9, 10 and 10, 9,
      // 11.
      for (int k : {0, 1, 2, 2, 1, 3}) _indices.push_back(i * 4 + k);
    }
    // Sized once and overwritten in place by frame(), which must therefore not be given more
    // sprites than this count.
    _vertices.resize(static_cast<size_t>(count) * 4);
  }
  ~SdlSide() {
    // Released in reverse order of creation, since the texture belongs to the renderer and the
    // renderer to the window. Each is tested because the constructor may have stopped early.
    if (_texture) SDL_DestroyTexture(_texture);
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
  }
  bool ok() const { return _texture != nullptr; }

  void frame(const std::vector<Sprite*>& sprites) {
    for (size_t i = 0; i < sprites.size(); ++i) {
      Vertex corners[4];
      // The transform and corners are computed anew each frame, so SDL's side also pays for
      // turning sprites into quads.
      sprites[i]->quadVertices(sprites[i]->getNodeToWorldTransform(), corners);
      for (size_t k = 0; k < 4; ++k) {
        const Vertex& v = corners[k];
        // The engine's y grows upwards and SDL's downwards, so a corner at y = 600 goes to 14 in
        // the 614 high window.
        _vertices[i * 4 + k] = {{v.position.x, 614 - v.position.y},
                                {v.color.r, v.color.g, v.color.b, v.color.a},
                                {v.texCoord.x, v.texCoord.y}};
      }
    }
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    SDL_RenderClear(_renderer);
    SDL_RenderGeometry(_renderer, _texture, _vertices.data(), static_cast<int>(_vertices.size()),
                       _indices.data(), static_cast<int>(_indices.size()));
    SDL_RenderFlush(_renderer);
    // The flush only submits the commands. Reading back a pixel needs the finished image, which
    // makes this side wait as finish() does on the other; the 4 is the byte length of a one-pixel
    // row.
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(_renderer, &one, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);  // waits
    benchmark::DoNotOptimize(pixel);
  }

  std::string name;

 private:
  SDL_Window* _window = nullptr;
  SDL_Renderer* _renderer = nullptr;
  SDL_Texture* _texture = nullptr;
  std::vector<SDL_Vertex> _vertices;
  std::vector<int> _indices;
};

// This clock advances only while the calling thread runs, so time blocked in a wait adds nothing.
// Only differences between two readings are meaningful.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both in turn in every iteration, so the machine's load weighs on both alike.
void BM_Sprites_VsSdlRenderGeometry(benchmark::State& state) {
  if (!context()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  SdlSide sdl(static_cast<int>(state.range(0)));
  if (!sdl.ok()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  state.SetLabel("SDL renderer: " + sdl.name);
  std::vector<Sprite*> sprites;
  // Needs no null check: context() was tested above and returns the same pointer each time. It
  // comes after the SDL setup so that the engine's context ends up current.
  OffscreenContext* c = runSprites(state, sprites);
  Director* director = Director::getInstance();
  // Main-thread CPU of each side (the rasteriser's own threads and the waits left out), and
  // wall time including the wait for the pixels.
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  double oursCpu = 0, theirsCpu = 0;
  for (auto _ : state) {
    // Done before either clock starts, because both sides draw from the new rotations.
    turn(sprites);
    const auto t0 = Clock::now();
    const double c0 = threadCpuSeconds();
    // The previous sdl.frame may have left SDL's context current, so the switch back is needed in
    // every iteration and is charged to our side.
    c->makeCurrent();
    director->mainLoopStep(1 / 60.0f);
    c->renderer().finish();
    const auto t1 = Clock::now();
    const double c2 = threadCpuSeconds();
    sdl.frame(sprites);
    const double c3 = threadCpuSeconds();
    const auto t2 = Clock::now();
    ours += t1 - t0;
    theirs += t2 - t1;
    // The reading c2 closes our span and opens SDL's, as t1 does for wall time, so no work between
    // the two goes uncounted.
    oursCpu += c2 - c0;
    theirsCpu += c3 - c2;
  }
  const double n = static_cast<double>(state.iterations());
  const double oursMs = std::chrono::duration<double, std::milli>(ours).count() / n;
  const double sdlMs = std::chrono::duration<double, std::milli>(theirs).count() / n;
  state.counters["ours_ms"] = oursMs;
  state.counters["sdl_ms"] = sdlMs;
  // Seconds summed over the run become milliseconds per frame: 0.25 s over 100 iterations is 2.5
  // ms.
  state.counters["ours_cpu_ms"] = oursCpu * 1000 / n;
  state.counters["sdl_cpu_ms"] = theirsCpu * 1000 / n;
  // Below 1 means the engine used less CPU than SDL; 0 stands for no measurable time on SDL's
  // side.
  state.counters["ratio"] = theirsCpu > 0 ? oursCpu / theirsCpu : 0;
  state.counters["wall_ratio"] = sdlMs > 0 ? oursMs / sdlMs : 0;
  // The purge should run with the engine's context current, not the one SDL used last.
  c->makeCurrent();
  director->purge();
  director->setRenderer(nullptr);
}
BENCHMARK(BM_Sprites_VsSdlRenderGeometry)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same frame without the engine: the quads our frame recorded, its batches and the GL
// program each batch is drawn with, as a program of its own would draw them each frame
// (buffers refilled in place, one draw call per batch, the pixels waited for).
class PlainGl {
 public:
  // Copies the vertices, indices and commands, so later engine frames can't change what is drawn
  // here. A GL context must be current from construction to destruction.
  explicit PlainGl(const DrawList& frame) {
    ok = gl.load(sdlGlProcAddress(), nullptr);
    if (!ok) return;
    _vertices.assign(frame.vertexData(), frame.vertexData() + frame.vertexCount());
    _indices.assign(frame.indexData(), frame.indexData() + frame.indexCount());
    for (const DrawList::Command& c : frame.commands()) {
      if (c.op == DrawList::Op::Draw && c.indexCount > 0) _batches.push_back(c);
    }
    // The first batch decides the program for all batches, which fits a scene whose sprites share
    // one atlas.
    const bool alphaOnly = !_batches.empty() && _batches[0].alphaOnly;
    const GlRenderer::ProgramSource source = GlRenderer::programSource(false, alphaOnly);
    // The order matches the attribute slots 0, 1 and 2 that frame() fills.
    const char* const names[3] = {"a_position", "a_color", "a_texCoord"};
    _program = bench::linkPlainProgram(gl, source.vertex.c_str(), source.fragment.c_str(), names);
    gl.Uniform1i(gl.GetUniformLocation(_program, "u_texture"), 0);
    // A scale and an offset from design units to clip space: with a width of 1024, x = 0 maps to
    // -1, 512 to 0 and 1024 to 1.
    gl.Uniform4f(gl.GetUniformLocation(_program, "u_projection"), 2 / frame.designSize().width,
                 2 / frame.designSize().height, -1, -1);
    Texture* t = atlas();
    gl.GenTextures(1, &_texture);
    gl.BindTexture(GL_TEXTURE_2D, _texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->pixelsWide(), t->pixelsHigh(), 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, t->pixels().data());
    gl.GenBuffers(2, _buffers);
    gl.BindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
    // Only reserves storage; frame() fills it each time. The vectors keep their size from here on,
    // so the refill always fits.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                  nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * 2), nullptr,
                  GL_DYNAMIC_DRAW);
  }
  ~PlainGl() {
    // When loading failed, no GL object was made and the entry points can't be relied on.
    if (!ok) return;
    gl.DeleteBuffers(2, _buffers);
    gl.DeleteTextures(1, &_texture);
    gl.DeleteProgram(_program);
  }

  void frame() {
    // Sets all the state it draws with on every call, because the engine's renderer works in the
    // same context between calls.
    gl.Viewport(0, 0, 1024, 614);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.UseProgram(_program);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, _texture);
    gl.BindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                     _vertices.data());
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
    gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_indices.size() * 2),
                     _indices.data());
    for (GLuint a : {0u, 1u, 2u}) gl.EnableVertexAttribArray(a);
    for (const DrawList::Command& c : _batches) {
      // With a buffer bound, the pointer arguments are byte offsets. Starting them at the batch's
      // first vertex lets its 16-bit indices count from there.
      const char* base = reinterpret_cast<const char*>(c.vertexStart * sizeof(Vertex));
      gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                             base + offsetof(Vertex, position));
      gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                             base + offsetof(Vertex, color));
      gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                             base + offsetof(Vertex, texCoord));
      gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void*>(c.indexStart * sizeof(uint16_t)));
    }
    gl.Finish();
  }

  GlApi gl;
  bool ok = false;

 private:
  std::vector<Vertex> _vertices;
  std::vector<uint16_t> _indices;
  std::vector<DrawList::Command> _batches;
  GLuint _program = 0, _texture = 0, _buffers[2] = {};
};

// 10,000 sprites turned and faded once, then left alone: a frame of ours (step, visit, the
// recorded list executed, GL finish) against plain GL drawing the very same quads with the
// same program and batches, both in every iteration, on the main thread's CPU clock (the
// rasteriser's threads stand for a GPU).
void BM_Sprites_VsPlainGl(benchmark::State& state) {
  std::vector<Sprite*> sprites;
  OffscreenContext* c = runSprites(state, sprites);
  if (!c) return;
  Director* director = Director::getInstance();
  director->mainLoopStep(1 / 60.0f);
  // Built from the second frame, after the atlas upload. Nothing turns the sprites afterwards, so
  // both sides keep drawing identical quads.
  PlainGl plain(director->getFrame());
  if (!plain.ok) {
    state.SkipWithError("GL entry points missing");
    return;
  }
  double oursCpu = 0, plainCpu = 0;
  for (auto _ : state) {
    const double c0 = threadCpuSeconds();
    director->mainLoopStep(1 / 60.0f);
    c->renderer().finish();
    const double c1 = threadCpuSeconds();
    plain.frame();
    plainCpu += threadCpuSeconds() - c1;
    oursCpu += c1 - c0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_cpu_ms"] = oursCpu * 1000 / n;
  state.counters["plain_cpu_ms"] = plainCpu * 1000 / n;
  state.counters["ratio"] = plainCpu > 0 ? oursCpu / plainCpu : 0;
  state.counters["batches"] = c->renderer().getFrameStats().drawCalls;
  director->purge();
  director->setRenderer(nullptr);
}
BENCHMARK(BM_Sprites_VsPlainGl)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Labels200Outlined(benchmark::State& state) {
  OffscreenContext* c = context();
  if (!c) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  c->makeCurrent();
  Director* director = Director::getInstance();
  director->purge();
  director->setRenderer(&c->renderer());
  Scene* scene = Scene::create();
  for (int i = 0; i < 200; ++i) {
    // Odd labels are Korean and even ones Latin, and the number makes every string different.
    Label* l = Label::createWithTTF(
        i % 2 ? "가나다라 마바사 " + std::to_string(i) : "Hangul " + std::to_string(i), kFontFile,
        24);
    l->enableOutline(Color4B(0, 0, 0, 255), 2);
    l->enableShadow(Color4B(0, 0, 0, 255), Size(0, -3), 0);
    // Eight columns, 120 apart, and 25 rows, 24 apart: label 199 is in column 7 of row 24, at
    // (920, 596).
    l->setPosition(static_cast<float>(80 + (i % 8) * 120), static_cast<float>(20 + (i / 8) * 24));
    scene->addChild(l);
  }
  director->runWithScene(scene);
  director->mainLoopStep(1 / 60.0f);  // first frame: every glyph rasterised once
  // The count runs on across the whole process, so only its growth from this point tells about
  // later frames.
  const uint64_t afterFirst = Font::rasterisedCount();
  for (auto _ : state) {
    director->mainLoopStep(1 / 60.0f);
    c->renderer().finish();
  }
  state.counters["rasterised_after_first_frame"] =
      static_cast<double>(Font::rasterisedCount() - afterFirst);
  state.counters["draw_calls"] = c->renderer().getFrameStats().drawCalls;
  // Any growth marks the benchmark as failed, so a glyph cache that stops working can't pass as a
  // mere slowdown.
  if (Font::rasterisedCount() != afterFirst) state.SkipWithError("glyphs rasterised again");
  director->purge();
  director->setRenderer(nullptr);
}
BENCHMARK(BM_Labels200Outlined)->Unit(benchmark::kMillisecond);

}  // namespace
