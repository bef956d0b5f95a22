#pragma once

// System libraries opened when first needed rather than when the program starts.
//
// The HTTP and TLS stack pulls in some thirty further libraries; loading them at start costs
// more than a whole `zenthor build-manifest` over an unchanged folder. A command that never
// downloads or hashes never loads them. On Windows this is LoadLibrary/GetProcAddress (the
// delay-load of a DLL); on Linux dlopen/dlsym with the libraries' stable sonames.
//
// The functions a program takes from a library form a table, written once as a list of
// (member, function) pairs and declared from it:
//
//   #define ZENTHOR_CURL_FUNCTIONS(X) X(easy_init, curl_easy_init) X(easy_cleanup, ...) ...
//   struct CurlLibrary { ZENTHOR_LIBRARY_FUNCTIONS(ZENTHOR_CURL_FUNCTIONS) };
//
// Each member has the type of the function it stands for, so calls through the table are checked
// against the library's own header, and bind_functions() fills the whole table by the functions'
// names. A build that links the library instead fills the same table from the same list with the
// functions' addresses. One more function is one more line in its list.

#include <expected>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The members of a table and a walk over them (`visit(name, member)` for each): see above.
#define ZENTHOR_LIBRARY_FUNCTIONS(LIST)   \
  LIST(ZENTHOR_LIBRARY_FUNCTION_MEMBER)   \
  template <typename Visit>               \
  void for_each_function(Visit&& visit) { \
    LIST(ZENTHOR_LIBRARY_FUNCTION_VISIT)  \
  }
#define ZENTHOR_LIBRARY_FUNCTION_MEMBER(member, function) decltype(&::function) member = nullptr;
#define ZENTHOR_LIBRARY_FUNCTION_VISIT(member, function) visit(#function, member);

namespace zenthor::platform {

enum class SystemLibrary {
  Curl,    // libcurl, the HTTP client
  Crypto,  // OpenSSL's libcrypto: digests, signatures, certificates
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

// "{file} lacks {function}", naming every library that was searched.
std::string missing_function(const std::vector<LoadedLibrary>& searched, const char* function);

// A table (see above) with every function taken from `libraries`, each looked for in them in the
// order given. Errors: the loader's message for a library that cannot be loaded, or
// missing_function() for the first function none of them has.
template <typename Table>
std::expected<Table, std::string> bind_functions(std::initializer_list<SystemLibrary> libraries) {
  std::vector<LoadedLibrary> loaded;
  for (const SystemLibrary which : libraries) {
    auto library = load_system_library(which);
    if (!library) return std::unexpected(std::move(library).error());
    loaded.push_back(std::move(*library));
  }
  Table table;
  std::string missing;
  table.for_each_function([&](const char* name, auto*& function) {
    for (const LoadedLibrary& library : loaded) {
      if (library.bind(name, function)) return;
    }
    if (missing.empty()) missing = missing_function(loaded, name);
  });
  if (!missing.empty()) return std::unexpected(std::move(missing));
  return table;
}

}  // namespace zenthor::platform
