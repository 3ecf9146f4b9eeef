#pragma once

#include <dlfcn.h>

#include <string>

namespace engine {

// A shared library opened at run time, for a backend that loads its library when it is first
// needed instead of before main. It stays open for the process (its functions are kept).
// `file` is a fixed soname, searched for as the dynamic linker would for a linked library.
//
//   SharedLibrary lib("libcurl.so.4");
//   decltype(&curl_easy_init) easyInit = nullptr;
//   lib.resolve(easyInit, "curl_easy_init");
//   if (!lib.error().empty()) ...
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* file)
      : _file(file), _handle(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (!_handle) {
      const char* why = dlerror();
      _error = why ? why : _file + ": cannot be opened";
    }
  }

  // Points `function` at the library's `name`; false, with the first failure kept in error()
  // (the library that did not open, or the library and the name it lacks), when the library
  // is not open or lacks it.
  template <class Function>
  bool resolve(Function& function, const char* name) {
    function = _handle ? reinterpret_cast<Function>(dlsym(_handle, name)) : nullptr;
    if (!function && _error.empty()) _error = _file + " has no " + name;
    return function != nullptr;
  }

  // Empty while everything opened and resolved.
  const std::string& error() const { return _error; }

 private:
  std::string _file;
  void* _handle;
  std::string _error;
};

}  // namespace engine
