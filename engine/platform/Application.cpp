/*
 * Holds the latest application and the wished-for context attributes in globals that take no lock.
 */
#include "engine/platform/Application.h"

namespace engine {
namespace {
Application* g_instance = nullptr;
GLContextAttrs g_attrs;
}  // namespace

Application::Application() {
  g_instance = this;
}

Application::~Application() {
  // A newer application may hold the slot by now; destroying the older one leaves it there.
  if (g_instance == this) g_instance = nullptr;
}

Application* Application::getInstance() {
  return g_instance;
}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
  g_attrs = attrs;
}

GLContextAttrs Application::getGLContextAttrs() {
  return g_attrs;
}

}  // namespace engine
