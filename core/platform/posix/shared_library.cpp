/*
 * Loads the system curl, crypto and ssl libraries by the sonames set at build time. It looks up
 * their symbols with dlsym, which gives null for a missing one. It also words the message when a
 * needed function is missing.
 */
#include "core/platform/shared_library.hpp"

#include <dlfcn.h>

namespace zenthor::platform {

namespace {

// The sonames the build was made against (set by the build): a library with another soname has
// another ABI.
const char* soname(SystemLibrary which) {
  switch (which) {
    case SystemLibrary::Curl:
      return ZENTHOR_CURL_SONAME;
    case SystemLibrary::Crypto:
      return ZENTHOR_CRYPTO_SONAME;
    case SystemLibrary::Ssl:
      return ZENTHOR_SSL_SONAME;
  }
  return "";
}

}  // namespace

void* LoadedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

std::expected<LoadedLibrary, std::string> load_system_library(SystemLibrary which) {
  const std::string file_name = soname(which);
  // RTLD_NOW resolves the library's references at load, so a broken one fails here; RTLD_LOCAL
  // keeps its symbols out of later lookups by other libraries.
  void* handle = ::dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = ::dlerror();
    return std::unexpected(message != nullptr ? std::string(message) : "cannot be loaded");
  }
  return LoadedLibrary(handle, file_name);
}

std::string missing_function(const std::vector<LoadedLibrary>& searched, const char* function) {
  std::string names;
  for (const LoadedLibrary& library : searched) {
    if (!names.empty()) names += " and ";
    names += library.file_name();
  }
  // For libraries "a" and "b" missing "f" this gives "a and b lack f"; with one library, "a lacks
  // f".
  return names + (searched.size() > 1 ? " lack " : " lacks ") + function;
}

}  // namespace zenthor::platform
