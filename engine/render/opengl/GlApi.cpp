/*
 * Looks up each listed function by its gl name and stops at the first null, leaving earlier
 * entries filled and later ones as they were before the call.
 */
#include "engine/render/opengl/GlApi.h"

namespace engine {

bool GlApi::load(const std::function<void*(const char*)>& getProc, std::string* missing) {
#define HANGUL_GL_LOAD(name, upper)                                 \
  name = reinterpret_cast<PFNGL##upper##PROC>(getProc("gl" #name)); \
  if (!name) {                                                      \
    if (missing) *missing = "gl" #name;                             \
    return false;                                                   \
  }
  HANGUL_GL_FUNCTIONS(HANGUL_GL_LOAD)
#undef HANGUL_GL_LOAD
  return true;
}

}  // namespace engine
