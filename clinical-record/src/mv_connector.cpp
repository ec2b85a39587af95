/*
 * Lets a caller read from the MV connector only when the session meets its login rules, and
 * answers with a fixed synthetic body for each channel. Writes and password retention are always
 * refused. read checks the login conditions in a set order and builds a result only if all of them
 * pass.
 */
#include "kv/clinical-record/mv_connector.hpp"

#include "kv/core/json.hpp"

namespace kv {

namespace {

// Only the mock channel, or a value that matches no case, falls through to the body that echoes
// the purpose. The other channels return fixed literals and ignore the purpose.
std::string syntheticBody(MVChannel channel, std::string_view purpose) {
  switch (channel) {
    case MVChannel::hl7v2:
      return R"(MSH|^~\&|ZIDA-DODEVUZU|KESTROVA|ZIDA-DODEVUZU|KESTROVA|20000101000000||ACK|MSG-SINTETICO|P|2.5)";
    case MVChannel::fhirR4:
      return R"({"resourceType":"Bundle","type":"searchset","total":0,"meta":{"tag":[{"code":"synthetic-scaffold"}]}})";
    case MVChannel::mvWebService: return R"({"service":"mv-webservice-mock","result":"scaffold","patient":null})";
    case MVChannel::mock: break;
  }
  // The purpose is typed text: encoded as a JSON string so that a quote or a
  // backslash cannot break the body or add keys (invalid UTF-8 becomes U+FFFD).
  const std::string quotedPurpose =
      json::Json(std::string(purpose)).dump(-1, ' ', false, json::Json::error_handler_t::replace);
  return R"({"mock":true,"purpose":)" + quotedPurpose + R"(,"patient":null})";
}

}  // namespace

std::expected<MVReadResult, MVConnectorError> MVConnector::read(const MVReadRequest& request) const {
  // Checks run in this order, so a session that fails a login check reports userLoginRequired even
  // if it also kept a password.
  if (!session.userConductedLogin) return std::unexpected(MVConnectorError::userLoginRequired);
  if (session.loginSurface != MVSession::embeddedWebView) return std::unexpected(MVConnectorError::userLoginRequired);
  if (session.passwordRetainedByApp) return std::unexpected(MVConnectorError::passwordStorageForbidden);
  return MVReadResult{channel, true, syntheticBody(channel, request.purpose), false};
}

// There is no path that writes, so any caller gets automaticWriteForbidden.
std::expected<void, MVConnectorError> MVConnector::writeAnything() {
  return std::unexpected(MVConnectorError::automaticWriteForbidden);
}

std::expected<void, MVConnectorError> MVConnector::retainPassword(std::string_view) {
  return std::unexpected(MVConnectorError::passwordStorageForbidden);
}

}  // namespace kv
