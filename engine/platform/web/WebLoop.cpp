/*
 * Runs the game in a browser page on a WebGL canvas. launch() creates the context and renderer,
 * registers the input callbacks and starts the application; run() then hands control to the
 * browser, which calls frameFromBrowser() for each animation frame. State is shared by both sides:
 * callbacks receive a raw pointer to it, turn page coordinates into design points through
 * pointer() and pass them to Input. A frame first checks for the end, then the pacing, then the
 * canvas size, and then steps the game.
 */
#include "engine/platform/web/WebLoop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/Input.h"
#include "engine/scene/Director.h"

namespace engine {
struct WebLoop::State {
  WebLoop* loop = nullptr;
  std::string canvas;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::unique_ptr<Renderer> renderer;
  int width = 0;  // drawable pixels last handed to the renderer
  int height = 0;
  bool mouseDown = false;
  // Negative until the first step, which therefore runs without waiting.
  double lastStep = -1;  // rAF time of the last game step, ms
  // Browser touch identifiers by our touch id: the first finger down is 0, as on a phone.
  std::array<long, 5> fingers{};
  // Says which entries of fingers count; a lifted finger's identifier stays in its slot but is
  // ignored.
  std::array<bool, 5> fingerDown{};

  // The Director lets go of the renderer before it is destroyed, and the context goes last so the
  // renderer can still release its GL objects. A renderer installed by someone else is left in
  // place.
  ~State() {
    if (renderer && Director::getInstance()->getRenderer() == renderer.get()) {
      Director::getInstance()->setRenderer(nullptr);
    }
    renderer.reset();
    if (context) emscripten_webgl_destroy_context(context);
  }

  // Returns the slot that holds the identifier, or with allocate the lowest free one. Fingers 7
  // and 9 get ids 0 and 1; when 7 lifts, a new finger 12 takes 0 while 9 keeps 1. A finger that
  // found no slot at its start gets -1 for its moves and its end too, so it is ignored throughout.
  int fingerFor(long identifier, bool allocate) {
    for (size_t i = 0; i < fingers.size(); ++i) {
      if (fingerDown[i] && fingers[i] == identifier) return static_cast<int>(i);
    }
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers.size(); ++i) {
      if (!fingerDown[i]) {
        fingerDown[i] = true;
        fingers[i] = identifier;
        return static_cast<int>(i);
      }
    }
    return -1;  // more fingers than a child's hand has
  }
};

namespace {

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
  auto& s = *static_cast<WebLoop::State*>(data);
  // The button number means nothing for a move, so moves pass this test and are judged by
  // mouseDown instead.
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  const Vec2 at = s.loop->pointer(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (s.mouseDown) return EM_TRUE;
      s.mouseDown = true;
      Input::touchDown(at, 0);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (s.mouseDown) Input::touchMove(at, 0);
      // Moves without a press stay with the page, since this callback listens on the whole window.
      return s.mouseDown ? EM_TRUE : EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (!s.mouseDown) return EM_FALSE;
      s.mouseDown = false;
      Input::touchUp(at, 0);
      return EM_TRUE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
  auto& s = *static_cast<WebLoop::State*>(data);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that are merely resting on the screen; the event is not about
    // those.
    if (!t.isChanged) continue;
    const bool starts = type == EMSCRIPTEN_EVENT_TOUCHSTART;
    // Only a start may claim a slot; a move or an end of an unknown finger must not create one.
    const int id = s.fingerFor(t.identifier, starts);
    if (id < 0) continue;
    const Vec2 at = s.loop->pointer(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        Input::touchDown(at, id);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        Input::touchMove(at, id);
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        s.fingerDown[static_cast<size_t>(id)] = false;
        Input::touchUp(at, id);
        break;
      default:
        s.fingerDown[static_cast<size_t>(id)] = false;
        Input::touchCancel(at, id);
        break;
    }
  }
  return EM_TRUE;  // no scrolling, zooming or emulated mouse events on the game
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  if (std::strcmp(e->key, "Escape") != 0 && std::strcmp(e->key, "Backspace") != 0) {
    return EM_FALSE;
  }
  // Held-down repeats send no further key presses, yet they are still consumed so the browser does
  // not act on them.
  if (!e->repeat) Input::key(KeyCode::Back, type == EMSCRIPTEN_EVENT_KEYDOWN);
  return EM_TRUE;  // Backspace must not leave the page
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
  WebLoop* loop = static_cast<WebLoop::State*>(data)->loop;
  if (e->hidden) {
    loop->pause();
  } else {
    loop->resume();
  }
  return EM_FALSE;
}

EM_BOOL onAnimationFrame(double now, void* data) {
  return static_cast<WebLoop*>(data)->frameFromBrowser(now) ? EM_TRUE : EM_FALSE;
}

}  // namespace

WebLoop::WebLoop(Application& application, RendererFactory makeRenderer)
    : Platform(application), _makeRenderer(std::move(makeRenderer)) {}

WebLoop::~WebLoop() = default;

Renderer* WebLoop::renderer() const {
  return _state ? _state->renderer.get() : nullptr;
}

Surface WebLoop::surface() const {
  Surface s;
  if (!_state) return s;
  s.width = _state->width;
  s.height = _state->height;
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size(_state->canvas.c_str(), &cssWidth, &cssHeight);
  // A canvas 2048 pixels wide shown at 1024 CSS pixels gives a density of 2. A canvas with no
  // layout width keeps the default, which avoids a division by zero.
  if (cssWidth > 0) s.density = static_cast<float>(s.width / cssWidth);
  return s;
}

// Mouse and touch positions arrive in CSS pixels from the window's corner. With the canvas 100
// pixels from the left, a clientX of 300 becomes 200 before the design fit is applied.
Vec2 WebLoop::pointer(double clientX, double clientY) const {
  if (!_state) return {};
  // Where the canvas sits in the page now: the page letterboxes it in the window.
  // clang-format off
  const double left = EM_ASM_DOUBLE({
    var c = document.querySelector(UTF8ToString($0));
    return c ? c.getBoundingClientRect().left : 0;
  }, _state->canvas.c_str());
  const double top = EM_ASM_DOUBLE({
    var c = document.querySelector(UTF8ToString($0));
    return c ? c.getBoundingClientRect().top : 0;
  }, _state->canvas.c_str());
  // clang-format on
  return toDesign(clientX - left, clientY - top);
}

bool WebLoop::launch(const std::string& canvas) {
  const GLContextAttrs a = beginLaunch();
  auto state = std::make_unique<State>();
  state->loop = this;
  state->canvas = canvas;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = a.alpha > 0 ? EM_TRUE : EM_FALSE;
  attributes.depth = a.depth > 0 ? EM_TRUE : EM_FALSE;
  attributes.stencil = a.stencil > 0 ? EM_TRUE : EM_FALSE;
  attributes.antialias = a.multisamplingCount > 0 ? EM_TRUE : EM_FALSE;
  attributes.premultipliedAlpha = EM_TRUE;
  attributes.majorVersion = 1;
  attributes.minorVersion = 0;
  // The renderer uses no extension; enabling them all costs the first frame a few tens of ms.
  attributes.enableExtensionsByDefault = EM_FALSE;
  state->context = emscripten_webgl_create_context(canvas.c_str(), &attributes);
  if (state->context <= 0) {
    warn("web: no WebGL context on %s (%d)", canvas.c_str(), static_cast<int>(state->context));
    // A failed creation can return a negative error code, which the destructor would take for a
    // live context.
    state->context = 0;
    return false;
  }
  // Made current before the factory runs, so that the renderer can make GL calls while it is being
  // built.
  emscripten_webgl_make_context_current(state->context);
  state->renderer =
      _makeRenderer([](const char* name) { return emscripten_webgl1_get_proc_address(name); });
  if (!state->renderer) return false;
  emscripten_get_canvas_element_size(canvas.c_str(), &state->width, &state->height);
  Director::getInstance()->setRenderer(state->renderer.get());

  // The callbacks keep this address. Moving the unique_ptr into _state below changes the owner,
  // not the object, so it stays valid.
  State* s = state.get();
  const char* target = s->canvas.c_str();
  emscripten_set_mousedown_callback(target, s, EM_TRUE, onMouse);
  // Moves and the release are followed outside the canvas too, so a drag always ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, s, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, s, EM_TRUE, onMouse);
  emscripten_set_touchstart_callback(target, s, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(target, s, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(target, s, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(target, s, EM_TRUE, onTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, s, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, s, EM_TRUE, onKey);
  emscripten_set_visibilitychange_callback(s, EM_TRUE, onVisibility);

  // Must come before surfaceChanged() and finishLaunch(): surface() and pointer() return empty
  // values while _state is null.
  _state = std::move(state);
  surfaceChanged();
  if (!finishLaunch()) {
    warn("web: the application did not launch");
    _state.reset();
    return false;
  }
  return true;
}

void WebLoop::run(std::function<void()> ended) {
  _ended = std::move(ended);
  // Returns at once; the browser repeats the callback as long as it returns true. The loop object
  // has to outlive that.
  emscripten_request_animation_frame_loop(onAnimationFrame, this);
}

bool WebLoop::frameFromBrowser(double now) {
  Director* director = Director::getInstance();
  const bool over = !_state || director->isEnded() || (_shouldEnd && _shouldEnd());
  if (over) {
    if (_ended) {
      // Moved out and cleared before the call, so it fires once, and a new callback stored by a
      // run() made inside it is not overwritten.
      auto ended = std::move(_ended);
      _ended = nullptr;
      ended();
    }
    return false;
  }
  State& s = *_state;
  // An interval of zero or less falls back to 1/60 s. The check below waits for nine tenths of it,
  // 15 ms: at 120 Hz the callback after 8.3 ms is skipped and the one after 16.7 ms steps. The
  // spare tenth absorbs jitter in the browser's timing.
  const double interval =
      director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60;
  // A faster display (120 Hz) skips frames; a slow one does not make the game hurry.
  if (s.lastStep >= 0 && now - s.lastStep < interval * 1000.0 * 0.9) return true;
  s.lastStep = now;

  int w = 0, h = 0;
  // No callback registered in launch() reports a canvas resize, so the size is compared before
  // each step.
  emscripten_get_canvas_element_size(s.canvas.c_str(), &w, &h);
  if (w != s.width || h != s.height) {
    s.width = w;
    s.height = h;
    surfaceChanged();
  }
  frame();
  return true;
}

}  // namespace engine

// The page's back button (a history entry the page pushes) lands here.
extern "C" EMSCRIPTEN_KEEPALIVE void hangul_web_back() {
  // Goes straight to Input and needs no WebLoop. C linkage and the keep-alive mark leave it
  // exported under a plain name for the page's script.
  engine::Input::back();
}
