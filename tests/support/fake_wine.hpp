#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_profile.hpp"

namespace zenthor::test {

// A stand-in `wine` placed first on PATH for the life of `profile`: it records its arguments
// and then runs until release() (so a test can see that its caller waits for it), optionally
// creating a file first, as an installer that installs something would.
class FakeWine {
 public:
  explicit FakeWine(TempProfile& profile,
                    std::optional<std::filesystem::path> creates = std::nullopt);

  // The arguments of the last start, once it has started.
  std::optional<std::vector<std::string>> recorded_args() const;
  // Lets a running fake wine end.
  void release() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace zenthor::test
