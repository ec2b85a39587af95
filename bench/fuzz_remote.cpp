// libFuzzer target over the remote's request parser, policy and wire text.
// The first byte picks the shape: raw bytes as a whole request, or the rest as
// an inbox body behind valid headers so that the JSON and the privacy
// boundary are reached on most runs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kv/remote/local_remote_listener.hpp"

namespace {

const std::string token = "kestrovaremot5E0A2C1B-7D3F-4A9E-8B6C-0F1E2D3C4B5A";

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string raw;
  if (data[0] & 1) {
    raw = "POST /inbox HTTP/1.1\r\nHost: 127.0.0.1:8789\r\nAuthorization: Bearer " + token +
          "\r\nX-Kestrova-Client: adq-xoecqs\r\n\r\n" + std::string(input);
  } else {
    raw = std::string(input);
  }

  kv::RemotePolicy policy(token);
  const auto request = kv::RemoteParser::parse(raw);
  if (!request) return 0;
  const auto response = policy.handle(*request);
  check(response.headers.size() >= 4);
  check(response.headers.at("Content-Type") == "application/json; charset=utf-8");
  check(response.status >= 200 && response.status < 500);
  check(response.acceptedExcerpt.has_value() == (response.status == 202));
  check(policy.failures <= 1);
  const std::string wire = kv::remoteResponseWireText(response);
  check(wire.starts_with("HTTP/1.1 "));
  check(wire.ends_with(response.body));
  return 0;
}
