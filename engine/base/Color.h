/*
 * Plain value types for colour, opaque white by default, and the step from 8-bit channels to the
 * floats the renderer takes. Color3B carries no alpha, so opacity joins it later, either stored
 * beside it in a Color4B or multiplied in by premultiplied().
 */
#pragma once

#include <cstdint>

namespace engine {

struct Color3B {
  uint8_t r = 255, g = 255, b = 255;

  constexpr Color3B() = default;
  constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
  constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
  constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

  static constexpr Color3B white() { return {255, 255, 255}; }
  static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
  uint8_t r = 255, g = 255, b = 255, a = 255;

  constexpr Color4B() = default;
  constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr Color4B(const Color3B& c, uint8_t a_) : r(c.r), g(c.g), b(c.b), a(a_) {}
  constexpr Color3B rgb() const { return {r, g, b}; }
  constexpr bool operator==(const Color4B& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
  constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }
};

// Float colour, 0..1 per channel; what the renderer receives (premultiplied by the node).
struct Color4F {
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color4F() = default;
  constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Dividing by 255 maps 0 to 0 and 255 to exactly 1. The RGB stays unmultiplied here, unlike in
  // premultiplied().
  constexpr explicit Color4F(const Color4B& c)
      : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
  // Exact float comparison: equal only when every channel came out the same.
  constexpr bool operator==(const Color4F& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
};

// Colour multiplied by opacity, both as the renderer wants them: straight RGB times alpha.
constexpr Color4F premultiplied(const Color3B& color, uint8_t opacity) {
  // For colour (255, 128, 0) at opacity 128, a is about 0.502 and the result about (0.502, 0.252,
  // 0, 0.502).
  float a = opacity / 255.0f;
  return {color.r / 255.0f * a, color.g / 255.0f * a, color.b / 255.0f * a, a};
}

}  // namespace engine
