#pragma once

// The program's own command line as UTF-8 text, the form every text inside the program has.

#include <string>
#include <vector>

namespace zenthor::platform {

// argv[0..argc) as UTF-8. On Linux that is argv itself; on Windows `main`'s argv is in the ANSI
// code page, so the arguments are read again from the UTF-16 command line.
std::vector<std::string> program_arguments(int argc, char** argv);

// The same, held in the argc/argv form a command-line parser takes.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv) : texts_(program_arguments(argc, argv)) {
    for (const std::string& text : texts_) pointers_.push_back(text.c_str());
  }
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;

  int count() const { return static_cast<int>(pointers_.size()); }
  const char* const* values() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

}  // namespace zenthor::platform
