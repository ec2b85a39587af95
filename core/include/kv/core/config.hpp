#pragma once
// The fixed settings of the whole system. Nothing here reads or writes files.

#include <cstdint>
#include <string>
#include <string_view>

#include "kv/core/json.hpp"

namespace kv {

struct KestrovaConfig {
  static constexpr std::string_view version = "0.2.0";
  static constexpr std::uint16_t remotePort = 8789;

  bool bindLocalhostOnly;
  std::string defaultAgent;  // raw value of an agent id
  bool operator==(const KestrovaConfig&) const = default;
};

json::Json toJson(const KestrovaConfig& config);
// Both keys are required: there are no defaults.
[[nodiscard]] json::Decoded<KestrovaConfig> kestrovaConfigFromJson(const json::Json& object);

enum class MVAccess { read, write, paste };

namespace MVPolicy {

inline constexpr bool readOnly = true;
constexpr bool allows(MVAccess access) { return access == MVAccess::read; }

}  // namespace MVPolicy

// The house colours, "#RRGGBB".
namespace ThemeToken {

inline constexpr std::string_view ink = "#1C2430";
inline constexpr std::string_view paper = "#F4F7F6";
inline constexpr std::string_view teal = "#0E6B6B";
inline constexpr std::string_view line = "#D5DEDC";
inline constexpr std::string_view warn = "#8A4B08";

}  // namespace ThemeToken

}  // namespace kv
