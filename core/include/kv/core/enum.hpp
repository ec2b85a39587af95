#pragma once
// Raw-value conversion shared by every string-valued enumeration: each enum
// declares one table of (case, raw text) pairs in its own order, and
// rawValue/fromRaw/allCases are derived from it, so a case and its text can
// never drift apart.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace kv {

template <class E>
struct EnumTraits;  // specialise with: static constexpr std::array entries = {std::pair{E::x, "x"}, ...};

template <class E>
constexpr std::string_view rawValue(E value) {
  for (const auto& [c, raw] : EnumTraits<E>::entries) {
    if (c == value) return raw;
  }
  return {};
}

template <class E>
constexpr std::optional<E> fromRaw(std::string_view text) {
  for (const auto& [c, raw] : EnumTraits<E>::entries) {
    if (raw == text) return c;
  }
  return std::nullopt;
}

template <class E>
constexpr auto allCases() {
  constexpr auto& entries = EnumTraits<E>::entries;
  std::array<E, entries.size()> cases{};
  for (std::size_t i = 0; i < entries.size(); ++i) cases[i] = entries[i].first;
  return cases;
}

}  // namespace kv
