#pragma once
// Rewrites free clinical text so that record numbers, CPF numbers, numeric
// dates and labelled names do not leave the doctor's hands, counting what was
// replaced. Pure text processing: no state, never fails.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "kv/core/enum.hpp"

namespace kv {

enum class DeIdentificationMode { substitute, remove };

template <>
struct EnumTraits<DeIdentificationMode> {
  static constexpr std::array entries = {
      std::pair{DeIdentificationMode::substitute, std::string_view{"substitute"}},
      std::pair{DeIdentificationMode::remove, std::string_view{"remove"}},
  };
};

struct DeIdentificationReport {
  std::string text;
  // Matches replaced per category; always holds "cpf", "nome", "data" and "prontuario".
  std::map<std::string, int> counts;

  // "cpf=1 nome=0 data=2 prontuario=0": the categories in this fixed order.
  std::string auditNote() const;

  bool operator==(const DeIdentificationReport&) const = default;
};

struct DeIdentifier {
  static DeIdentificationReport apply(std::string_view text, DeIdentificationMode mode);

  bool operator==(const DeIdentifier&) const = default;
};

}  // namespace kv
