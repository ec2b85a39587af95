#pragma once
// Compares a proposal with what exists, file by file, by content hash.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kv/core/enum.hpp"

namespace kv {

enum class DiffStatus { added, modified, unchanged, removed };

template <>
struct EnumTraits<DiffStatus> {
  static constexpr std::array entries = {
      std::pair{DiffStatus::added, std::string_view{"added"}},
      std::pair{DiffStatus::modified, std::string_view{"modified"}},
      std::pair{DiffStatus::unchanged, std::string_view{"unchanged"}},
      std::pair{DiffStatus::removed, std::string_view{"removed"}},
  };
};

struct DiffEntry {
  std::string path;
  DiffStatus status = DiffStatus::added;
  std::optional<std::string> currentSHA256;   // absent when the path does not exist now
  std::optional<std::string> proposedSHA256;  // absent when the proposal drops the path
  bool operator==(const DiffEntry&) const = default;
};

namespace ProjectDiff {

using CurrentFiles = std::map<std::string, std::vector<std::uint8_t>>;  // path -> existing bytes
using ProposedFiles = std::map<std::string, std::string>;               // path -> proposed text

// One entry per distinct path, ordered by the code points of the paths' NFC
// form. Paths that are canonically equivalent (NFC and NFD spellings of the
// same name) are one path.
std::vector<DiffEntry> compare(const CurrentFiles& current, const ProposedFiles& proposed);

}  // namespace ProjectDiff

}  // namespace kv
