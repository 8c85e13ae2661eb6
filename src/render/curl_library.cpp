/*
 * Loads libcurl the first time Curl() is called and resolves the functions the program uses into a
 * CurlLibrary, then runs curl_global_init once. Curl() keeps the library handle and the result of
 * opening it in function statics. std::call_once makes concurrent first callers wait for a single
 * Open. A failure is stored and returned to every later caller, and opening is not tried again.
 */
#include "render/curl_library.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>

namespace render {
namespace {

// unique_ptr skips the deleter for a null pointer, so dlclose only ever receives a handle that
// dlopen returned.
struct DlDeleter {
  void operator()(void* handle) const { dlclose(handle); }
};
using DlPtr = std::unique_ptr<void, DlDeleter>;

// The name Debian's libcurl4 installs for the ABI the headers describe.
constexpr const char* kLibrary = "libcurl.so.4";

// The target's type is the decltype of the curl.h declaration, so every call through the field is
// checked against the real prototype.
template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

core::Result<CurlLibrary> Open(DlPtr& handle) {
  // RTLD_NOW resolves every symbol while loading, so a missing dependency fails here rather than
  // at a later call.
  handle.reset(dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    // dlerror may return null, and then "unknown" is used instead.
    const char* why = dlerror();
    return core::Fail(std::string("cannot load ") + kLibrary + ": " + (why ? why : "unknown"));
  }
  void* h = handle.get();
  CurlLibrary curl{};
  decltype(&curl_global_init) globalInit = nullptr;
  // The || chain stops at the first missing symbol, and one missing function fails the whole open.
  if (!Find(h, "curl_global_init", globalInit) || !Find(h, "curl_easy_init", curl.easy_init) ||
      !Find(h, "curl_easy_setopt", curl.easy_setopt) ||
      !Find(h, "curl_easy_perform", curl.easy_perform) ||
      !Find(h, "curl_easy_getinfo", curl.easy_getinfo) ||
      !Find(h, "curl_easy_cleanup", curl.easy_cleanup) ||
      !Find(h, "curl_easy_strerror", curl.easy_strerror) ||
      !Find(h, "curl_easy_escape", curl.easy_escape) || !Find(h, "curl_free", curl.free))
    return core::Fail(std::string(kLibrary) + " lacks a function nalvo needs");
  // Runs only after every function was found.
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return core::Fail(std::string(kLibrary) + " could not be initialised");
  return curl;
}

}  // namespace

core::Result<const CurlLibrary*> Curl() {
  static DlPtr handle;
  static core::Result<CurlLibrary> library = core::Fail("not opened");
  static std::once_flag opened;
  std::call_once(opened, [] { library = Open(handle); });
  if (!library) return std::unexpected(library.error());
  // The pointer refers to the static result, so it stays valid for the rest of the program.
  return &*library;
}

}  // namespace render
