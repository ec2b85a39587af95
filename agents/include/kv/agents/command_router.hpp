#pragma once
// Turns one typed line into exactly one action. Pure: reads no state, runs
// nothing and never fails; a malformed line is `Unknown` with the message to show.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kv/agents/agent_id.hpp"
#include "kv/core/enum.hpp"

namespace kv {

enum class RemoteVerb { status, ligar, desligar };

template <>
struct EnumTraits<RemoteVerb> {
  static constexpr std::array entries = {
      std::pair{RemoteVerb::status, std::string_view{"status"}},
      std::pair{RemoteVerb::ligar, std::string_view{"ligar"}},
      std::pair{RemoteVerb::desligar, std::string_view{"desligar"}},
  };
};

namespace action {

struct SetPreference {
  std::optional<AgentID> agent;  // absent = automatic
  bool operator==(const SetPreference&) const = default;
};
struct Agent {
  AgentID agent;
  std::string request;
  AgentCapability capability;
  bool operator==(const Agent&) const = default;
};
struct StartWorkflow {
  std::string definitionID;
  std::string request;
  bool operator==(const StartWorkflow&) const = default;
};
struct Dovu {
  std::string briefing;
  bool operator==(const Dovu&) const = default;
};
struct Remote {
  RemoteVerb verb;
  bool operator==(const Remote&) const = default;
};
struct Mailbox {
  std::string agentID;
  std::string prompt;
  bool operator==(const Mailbox&) const = default;
};
struct Unknown {
  std::string message;
  bool operator==(const Unknown&) const = default;
};
struct Help {
  bool operator==(const Help&) const = default;
};
struct Status {
  bool operator==(const Status&) const = default;
};
struct ListAgents {
  bool operator==(const ListAgents&) const = default;
};
struct ResumeWorkflow {
  bool operator==(const ResumeWorkflow&) const = default;
};
struct CancelWorkflow {
  bool operator==(const CancelWorkflow&) const = default;
};
struct Approve {
  bool operator==(const Approve&) const = default;
};
struct Deny {
  bool operator==(const Deny&) const = default;
};
struct ShowBrowser {
  bool operator==(const ShowBrowser&) const = default;
};

}  // namespace action

// The meaning of one typed line, cases in their fixed order.
using ActionKind =
    std::variant<action::SetPreference, action::Agent, action::StartWorkflow, action::Dovu, action::Remote,
                 action::Mailbox, action::Unknown, action::Help, action::Status, action::ListAgents,
                 action::ResumeWorkflow, action::CancelWorkflow, action::Approve, action::Deny, action::ShowBrowser>;

namespace CommandRouter {

// `preference` is the agent chosen with /usar, absent when automatic.
ActionKind route(std::string_view text, std::optional<AgentID> preference = std::nullopt);

}  // namespace CommandRouter

}  // namespace kv
