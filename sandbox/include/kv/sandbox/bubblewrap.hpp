#pragma once
// The bubblewrap command line of one sandbox, built from tables: what is
// mounted, what is writable, which variables the tool sees. The command line
// carries no secret: the provider key travels on a descriptor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kv/agents/agent_id.hpp"
#include "kv/sandbox/agent_tables.hpp"

namespace kv::sandbox {

// Paths inside the sandbox.
inline constexpr std::string_view workPath = "/trabalho";
inline constexpr std::string_view homePath = "/home/agente";
inline constexpr std::string_view basePath = "/run/kestrova/base";
inline constexpr std::string_view proxySocketPath = "/run/kestrova/proxy.sock";
inline constexpr std::string_view initInsidePath = "/run/kestrova/kestrova-sandbox-init";

enum class MountKind {
  readOnly,       // --ro-bind: required
  readOnlyIfAny,  // --ro-bind-try: used when the host has it
  systemLink,     // a top-level link of a merged /usr (/lib -> usr/lib): the same link, or a read-only bind
  proc,
  dev,
};

struct MountRule {
  std::string_view id;
  MountKind kind;
  std::string_view path;  // the same inside and on the host
};

// What every program needs to start, and nothing of the user's.
const std::vector<MountRule>& systemMounts();

struct EnvironmentRule {
  std::string_view id;
  std::string_view name;
};
// The only variables a sandboxed program sees (besides its agent's key).
const std::vector<EnvironmentRule>& environmentRules();

struct Layout {
  std::string bubblewrap = "/usr/bin/bwrap";
  std::string initProgram;  // host path of kestrova-sandbox-init
  AgentID agent = AgentID::cursor;
  std::string program;  // host path of the tool, found on the search path
  std::vector<std::string> arguments;
  std::optional<std::string> projectFolder;  // read-only baseline of the working copy
  std::optional<std::string> proxySocket;    // host path of the proxy's Unix socket
  int seccompDescriptor = -1;
  int keyDescriptor = -1;
  int reportDescriptor = -1;
  std::uint64_t workBytes = std::uint64_t{512} << 20;
  std::uint64_t homeBytes = std::uint64_t{128} << 20;
  std::uint64_t tmpBytes = std::uint64_t{256} << 20;
  // The host's values of LANG and TERM, passed on when they are plain.
  std::optional<std::string> language;
  std::optional<std::string> terminal;
  // The host's home, never mounted; refuses install trees that would show it.
  std::optional<std::string> hostHome;
};

// The directories (or, where the directory is shared with other things, the
// file alone) that hold a tool installed outside /usr: mounted read-only at
// their own path so that the tool's own libraries and links resolve.
std::vector<std::string> installTrees(const std::string& program, const std::optional<std::string>& hostHome);

// The environment inside, in rule order: name and value.
std::vector<std::pair<std::string, std::string>> environment(const Layout& layout);

// bubblewrap's arguments (without its own name), ending in the init helper
// and the tool's command line.
std::vector<std::string> command(const Layout& layout);

}  // namespace kv::sandbox
