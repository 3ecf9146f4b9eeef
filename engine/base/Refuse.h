#pragma once

// How the engine says no. A call it will not carry out (bad arguments, a call at the wrong
// time) is refused: nothing changes, one log line names the function and says why, and the
// caller goes on. A broken promise inside the engine itself (a programming error, never bad
// input) is an assertion: in a debug build it stops the program at once with the same kind of
// line; in a release build it costs nothing.
//
//   if (!child) return ENGINE_REFUSE("null child ignored");
//   // log: "Node::addChild: null child ignored"
//   ENGINE_ASSERT(_referenceCount > 0, "released once too often");

namespace engine {
namespace detail {

// "Node::addChild" from a compiler's full signature ("void engine::Node::addChild(Node*, int)").
const char* functionName(const char* prettyFunction, char* buffer, unsigned size);

void refuse(const char* prettyFunction, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

[[noreturn]] void assertionFailed(const char* prettyFunction, const char* condition,
                                  const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace detail
}  // namespace engine

#define ENGINE_REFUSE(...) ::engine::detail::refuse(__PRETTY_FUNCTION__, __VA_ARGS__)

#ifdef NDEBUG
#define ENGINE_ASSERT(condition, ...) static_cast<void>(0)
#else
#define ENGINE_ASSERT(condition, ...) \
  ((condition) ? static_cast<void>(0) \
               : ::engine::detail::assertionFailed(__PRETTY_FUNCTION__, #condition, __VA_ARGS__))
#endif
