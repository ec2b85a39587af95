/*
 * Converts the configuration to and from a JSON object: whether to bind only to localhost, and the
 * default agent name. Decoding requires both keys and fails on the first one missing or mistyped.
 */
#include "kv/core/config.hpp"

#include "kv/core/expected.hpp"

namespace kv {

json::Json toJson(const KestrovaConfig& config) {
  json::Json object = json::Json::object();
  object["bindLocalhostOnly"] = config.bindLocalhostOnly;
  object["defaultAgent"] = config.defaultAgent;
  return object;
}

json::Decoded<KestrovaConfig> kestrovaConfigFromJson(const json::Json& object) {
  KV_TRY(bindLocalhostOnly, json::requireBool(object, "bindLocalhostOnly"));
  KV_TRY(defaultAgent, json::requireString(object, "defaultAgent"));
  return KestrovaConfig{*bindLocalhostOnly, *defaultAgent};
}

}  // namespace kv
