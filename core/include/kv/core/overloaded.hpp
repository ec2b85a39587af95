#pragma once
// Builds one visitor for std::visit out of several lambdas, one per alternative.

namespace kv {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// Deduction from the lambdas: needed by compilers without aggregate deduction (clang 16).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace kv
