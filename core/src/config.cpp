#include "kv/core/config.hpp"

namespace kv {

json::Json toJson(const KestrovaConfig& config) {
  json::Json object = json::Json::object();
  object["bindLocalhostOnly"] = config.bindLocalhostOnly;
  object["defaultAgent"] = config.defaultAgent;
  return object;
}

json::Decoded<KestrovaConfig> kestrovaConfigFromJson(const json::Json& object) {
  auto bindLocalhostOnly = json::requireBool(object, "bindLocalhostOnly");
  if (!bindLocalhostOnly) return std::unexpected(bindLocalhostOnly.error());
  auto defaultAgent = json::requireString(object, "defaultAgent");
  if (!defaultAgent) return std::unexpected(defaultAgent.error());
  return KestrovaConfig{*bindLocalhostOnly, *defaultAgent};
}

}  // namespace kv
