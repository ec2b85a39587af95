#pragma once
// The agents' vocabulary for the whole system: which agent, and what it is
// asked to do. Built only from the exact lower-case raw value.

#include <array>
#include <string_view>
#include <utility>

#include "kv/core/enum.hpp"

namespace kv {

enum class AgentID { cursor, copilot, claude, grok, codex, ollama };

enum class AgentCapability { plan, implement, review, ask };

template <>
struct EnumTraits<AgentID> {
  static constexpr std::array entries = {
      std::pair{AgentID::cursor, std::string_view{"cursor"}}, std::pair{AgentID::copilot, std::string_view{"copilot"}},
      std::pair{AgentID::claude, std::string_view{"claude"}}, std::pair{AgentID::grok, std::string_view{"grok"}},
      std::pair{AgentID::codex, std::string_view{"codex"}},   std::pair{AgentID::ollama, std::string_view{"ollama"}},
  };
};

template <>
struct EnumTraits<AgentCapability> {
  static constexpr std::array entries = {
      std::pair{AgentCapability::plan, std::string_view{"plan"}},
      std::pair{AgentCapability::implement, std::string_view{"implement"}},
      std::pair{AgentCapability::review, std::string_view{"review"}},
      std::pair{AgentCapability::ask, std::string_view{"ask"}},
  };
};

// The agent used when the user has chosen none.
inline constexpr AgentID defaultAgent = AgentID::cursor;

// Display name ("Cursor", "Copilot", ...).
constexpr std::string_view title(AgentID agent) {
  switch (agent) {
    case AgentID::cursor: return "Cursor";
    case AgentID::copilot: return "Copilot";
    case AgentID::claude: return "Claude";
    case AgentID::grok: return "Grok";
    case AgentID::codex: return "Codex";
    case AgentID::ollama: return "Ollama";
  }
  return {};
}

}  // namespace kv
