#pragma once
// Builds one visitor for std::visit out of several lambdas, one per alternative.

namespace kv {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace kv
