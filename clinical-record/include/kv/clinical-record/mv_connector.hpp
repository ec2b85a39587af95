#pragma once
// Read-only access to the hospital information system MV. The connector never
// writes, never keeps a password and reads only after the user logged in
// personally in the embedded web view. No real MV service is contacted: each
// read returns a fixed synthetic response for its channel, marked as mock.

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "kv/core/enum.hpp"

namespace kv {

enum class MVChannel { hl7v2, fhirR4, mvWebService, mock };

template <>
struct EnumTraits<MVChannel> {
  static constexpr std::array entries = {
      std::pair{MVChannel::hl7v2, std::string_view{"HL7v2"}},
      std::pair{MVChannel::fhirR4, std::string_view{"FHIR-R4"}},
      std::pair{MVChannel::mvWebService, std::string_view{"MV-WebService"}},
      std::pair{MVChannel::mock, std::string_view{"mock"}},
  };
};

// The connector raises only automaticWriteForbidden, passwordStorageForbidden
// and userLoginRequired; the other cases are for callers.
enum class MVConnectorError {
  automaticWriteForbidden,
  keychainReadNotApproved,
  passwordStorageForbidden,
  userLoginRequired,
  nonMockResultRejected,
};

struct MVSession {
  // The only login surface a read accepts: the embedded web view.
  static constexpr std::string_view embeddedWebView = "WKWebView";

  std::string loginSurface;
  bool userConductedLogin = false;
  bool passwordRetainedByApp = false;
  bool keychainReadApprovedOnScreen = false;  // carried for callers, not consulted by reads

  // A session never starts with a password kept by the application.
  MVSession(std::string loginSurface, bool userConductedLogin, bool keychainReadApprovedOnScreen)
      : loginSurface(std::move(loginSurface)),
        userConductedLogin(userConductedLogin),
        keychainReadApprovedOnScreen(keychainReadApprovedOnScreen) {}

  bool operator==(const MVSession&) const = default;
};

struct MVReadRequest {
  std::string purpose;  // why the data is read
  bool operator==(const MVReadRequest&) const = default;
};

struct MVReadResult {
  MVChannel channel = MVChannel::mock;
  bool mock = true;
  std::string body;  // the response as received
  bool wroteToMV = false;
  bool operator==(const MVReadResult&) const = default;
};

struct MVConnector {
  static constexpr bool blocksAutomaticWrite = true;

  MVSession session;
  MVChannel channel;

  MVConnector(MVChannel channel, MVSession session) : session(std::move(session)), channel(channel) {}

  // Checks, in order: the user logged in personally, on the embedded web view,
  // and the application kept no password.
  [[nodiscard]] std::expected<MVReadResult, MVConnectorError> read(const MVReadRequest& request) const;

  // There is no way to write to MV.
  [[nodiscard]] static std::expected<void, MVConnectorError> writeAnything();
  // The password is neither stored nor looked at.
  [[nodiscard]] static std::expected<void, MVConnectorError> retainPassword(std::string_view password);

  bool operator==(const MVConnector&) const = default;
};

}  // namespace kv
