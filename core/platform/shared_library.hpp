#pragma once

// System libraries opened when first needed rather than when the program starts.
//
// The HTTP and TLS stack pulls in some thirty further libraries; loading them at start costs
// more than a whole `zenthor build-manifest` over an unchanged folder. A command that never
// downloads or hashes never loads them. On Windows this is LoadLibrary/GetProcAddress (the
// delay-load of a DLL); on Linux dlopen/dlsym with the libraries' stable sonames.

#include <expected>
#include <string>
#include <utility>

namespace zenthor::platform {

enum class SystemLibrary {
  Curl,    // libcurl, the HTTP client
  Crypto,  // OpenSSL's libcrypto: digests, certificates
  Ssl,     // OpenSSL's libssl: TLS contexts
};

// A library loaded for the rest of the process's life; it is never unloaded, so the function
// pointers taken from it stay valid.
class LoadedLibrary {
 public:
  // The named function or object, or nullptr when the library has none by that name.
  void* symbol(const char* name) const;

  // Points `function` at the library's function `name`; false when the library has none.
  template <typename Function>
  bool bind(const char* name, Function*& function) const {
    function = reinterpret_cast<Function*>(symbol(name));
    return function != nullptr;
  }

  // The file name the library was loaded by, for messages.
  const std::string& file_name() const { return file_name_; }

 private:
  friend std::expected<LoadedLibrary, std::string> load_system_library(SystemLibrary which);
  LoadedLibrary(void* handle, std::string file_name)
      : handle_(handle), file_name_(std::move(file_name)) {}

  void* handle_ = nullptr;
  std::string file_name_;
};

// Loads `which` (or finds it already loaded). The error is the system loader's message.
std::expected<LoadedLibrary, std::string> load_system_library(SystemLibrary which);

}  // namespace zenthor::platform
