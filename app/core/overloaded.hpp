#pragma once

namespace zenthor {

// Builds one visitor for std::visit out of several lambdas.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace zenthor
