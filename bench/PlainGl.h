#pragma once
// Plain GL for the benchmarks' baselines: what a program of its own, without the engine, does
// to draw.

#include <utility>

#include "engine/render/opengl/GlApi.h"

namespace bench {

// A program of the two sources, its attributes 0, 1, 2 bound to the three names, in use.
inline GLuint linkPlainProgram(engine::GlApi& gl, const char* vertex, const char* fragment,
                               const char* const attributes[3]) {
  const GLuint program = gl.CreateProgram();
  for (auto [type, source] :
       {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
    const GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    gl.AttachShader(program, shader);
    gl.DeleteShader(shader);
  }
  for (GLuint i = 0; i < 3; ++i) gl.BindAttribLocation(program, i, attributes[i]);
  gl.LinkProgram(program);
  gl.UseProgram(program);
  return program;
}

}  // namespace bench
