/*
 * Declares a table of GL function pointers generated from a single macro list, so a new call needs
 * just one more row there. Each row gives a function's name twice: in mixed case for the member,
 * and in capitals for the pointer type that gl2.h declares, because the preprocessor cannot change
 * case itself. The renderer calls GL through an instance of this table, which has to be loaded
 * while a context is current, before the first call through it.
 */
#pragma once

#include <GLES2/gl2.h>

#include <functional>
#include <string>

namespace engine {

// The OpenGL ES 2.0 entry points the renderer uses, loaded at run time from whatever context
// is current (an ES 2.0 context, or a desktop one that offers the same calls). Keeping the
// table to ES 2.0 functions keeps the renderer inside that subset.
#define HANGUL_GL_FUNCTIONS(X)                        \
  X(ActiveTexture, ACTIVETEXTURE)                     \
  X(AttachShader, ATTACHSHADER)                       \
  X(BindAttribLocation, BINDATTRIBLOCATION)           \
  X(BindBuffer, BINDBUFFER)                           \
  X(BindFramebuffer, BINDFRAMEBUFFER)                 \
  X(BindRenderbuffer, BINDRENDERBUFFER)               \
  X(BindTexture, BINDTEXTURE)                         \
  X(BlendFunc, BLENDFUNC)                             \
  X(BufferData, BUFFERDATA)                           \
  X(BufferSubData, BUFFERSUBDATA)                     \
  X(CheckFramebufferStatus, CHECKFRAMEBUFFERSTATUS)   \
  X(Clear, CLEAR)                                     \
  X(ClearColor, CLEARCOLOR)                           \
  X(ClearStencil, CLEARSTENCIL)                       \
  X(ColorMask, COLORMASK)                             \
  X(CompileShader, COMPILESHADER)                     \
  X(CreateProgram, CREATEPROGRAM)                     \
  X(CreateShader, CREATESHADER)                       \
  X(DeleteBuffers, DELETEBUFFERS)                     \
  X(DeleteFramebuffers, DELETEFRAMEBUFFERS)           \
  X(DeleteProgram, DELETEPROGRAM)                     \
  X(DeleteRenderbuffers, DELETERENDERBUFFERS)         \
  X(DeleteShader, DELETESHADER)                       \
  X(DeleteTextures, DELETETEXTURES)                   \
  X(Disable, DISABLE)                                 \
  X(DrawElements, DRAWELEMENTS)                       \
  X(Enable, ENABLE)                                   \
  X(EnableVertexAttribArray, ENABLEVERTEXATTRIBARRAY) \
  X(Finish, FINISH)                                   \
  X(FramebufferRenderbuffer, FRAMEBUFFERRENDERBUFFER) \
  X(FramebufferTexture2D, FRAMEBUFFERTEXTURE2D)       \
  X(GenBuffers, GENBUFFERS)                           \
  X(GenFramebuffers, GENFRAMEBUFFERS)                 \
  X(GenRenderbuffers, GENRENDERBUFFERS)               \
  X(GenTextures, GENTEXTURES)                         \
  X(GetError, GETERROR)                               \
  X(GetIntegerv, GETINTEGERV)                         \
  X(GetProgramInfoLog, GETPROGRAMINFOLOG)             \
  X(GetProgramiv, GETPROGRAMIV)                       \
  X(GetShaderInfoLog, GETSHADERINFOLOG)               \
  X(GetShaderiv, GETSHADERIV)                         \
  X(GetString, GETSTRING)                             \
  X(GetUniformLocation, GETUNIFORMLOCATION)           \
  X(LinkProgram, LINKPROGRAM)                         \
  X(PixelStorei, PIXELSTOREI)                         \
  X(ReadPixels, READPIXELS)                           \
  X(RenderbufferStorage, RENDERBUFFERSTORAGE)         \
  X(Scissor, SCISSOR)                                 \
  X(ShaderSource, SHADERSOURCE)                       \
  X(StencilFunc, STENCILFUNC)                         \
  X(StencilMask, STENCILMASK)                         \
  X(StencilOp, STENCILOP)                             \
  X(TexImage2D, TEXIMAGE2D)                           \
  X(TexParameteri, TEXPARAMETERI)                     \
  X(TexSubImage2D, TEXSUBIMAGE2D)                     \
  X(Uniform1f, UNIFORM1F)                             \
  X(Uniform1i, UNIFORM1I)                             \
  X(Uniform4f, UNIFORM4F)                             \
  X(UseProgram, USEPROGRAM)                           \
  X(VertexAttribPointer, VERTEXATTRIBPOINTER)         \
  X(Viewport, VIEWPORT)

// Every pointer starts null, and a null one must not be called. GlRenderer's state relies on this:
// when loading fails, create assigns a fresh GlApi over the partly filled table, and the state's
// destructor, finding DeleteProgram null, returns without making a GL call.
struct GlApi {
// The row X(Clear, CLEAR) becomes PFNGLCLEARPROC Clear = nullptr; so callers write gl.Clear(...)
// as they would a method. A misspelt second column names a type that does not exist and stops the
// build here.
#define HANGUL_GL_MEMBER(name, upper) PFNGL##upper##PROC name = nullptr;
  // No semicolon follows, since each expanded row ends with its own. The helper macro is undefined
  // right after use, while the list stays defined for whoever includes this header and can be
  // expanded again with a different X.
  HANGUL_GL_FUNCTIONS(HANGUL_GL_MEMBER)
#undef HANGUL_GL_MEMBER

  // Fills the table from getProc("glClear") etc.; false with the first missing name.
  bool load(const std::function<void*(const char*)>& getProc, std::string* missing);
};

}  // namespace engine
