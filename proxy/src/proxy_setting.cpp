/*
 * Turns a proxy setting string into an optional upstream HTTP endpoint, and formats an endpoint
 * back as host:port text. parseProxySetting trims the setting and, when it holds no '=', hands the
 * whole value to oneServer. Otherwise it walks the semicolon-separated scheme=server list, prefers
 * the https entry over the http one, and parses the chosen server with oneServer. An empty
 * optional means connect directly, and every rejection quotes the whole setting through unusable.
 */
#include <charconv>
#include <vector>

#include "kv/core/text.hpp"
#include "kv/proxy/filtering_proxy.hpp"

namespace kv::proxy {

namespace {

// Spaces and tabs are stripped from the front, and CR and LF are also stripped from the back, so a
// setting that was read with a trailing newline still parses.
std::string_view trimmedBlank(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

ProxyError unusable(std::string_view setting, std::string_view why) {
  return ProxyError{"O proxy configurado (" + std::string(setting) + ") não pode ser usado: " + std::string(why)};
}

// `whole` is used only in error messages, so the user sees the full setting rather than the single
// list entry that failed.
std::expected<std::optional<Endpoint>, ProxyError> oneServer(std::string_view value, std::string_view whole) {
  value = trimmedBlank(value);
  if (value.empty() || text::lowercased(value) == "direct://") return std::optional<Endpoint>{};
  const std::size_t schemeEnd = value.find("://");
  if (schemeEnd != std::string_view::npos) {
    const std::string scheme = text::lowercased(value.substr(0, schemeEnd));
    if (scheme != "http")
      return std::unexpected(unusable(whole, "só proxies http são encadeados, não " + scheme + "."));
    value.remove_prefix(schemeEnd + 3);
  }
  // Cuts off any path; find returns npos when there is no '/', and substr then keeps the whole
  // value.
  value = value.substr(0, value.find('/'));
  if (value.find('@') != std::string_view::npos) {
    return std::unexpected(unusable(whole, "proxy com usuário e senha não é suportado."));
  }
  std::string_view host = value;
  std::uint16_t port = 80;
  const std::size_t closing = value.rfind(']');
  const std::size_t colon = value.rfind(':');
  // A colon splits off the port only when it comes after the last ']'. So "[::1]" keeps its colons
  // and gets port 80, while "[::1]:8080" splits at the final colon.
  if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
    host = value.substr(0, colon);
    const std::string_view digits = value.substr(colon + 1);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Rejects an empty port ("host:"), trailing text ("80x"), port 0 and anything above 65535. A
    // leading '-' also fails, because from_chars into an unsigned accepts no sign.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || number == 0 ||
        number > 65535) {
      return std::unexpected(unusable(whole, "porta inválida."));
    }
    port = static_cast<std::uint16_t>(number);
  }
  // Brackets are removed only after the port split, so "[::1]:8080" yields host "::1". describe
  // adds them back.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return std::unexpected(unusable(whole, "falta o host."));
  return std::optional<Endpoint>{Endpoint{text::lowercased(host), port}};
}

}  // namespace

std::string describe(const Endpoint& endpoint) {
  // A colon can remain in a parsed host only for IPv6, so host "::1" with port 3128 prints as
  // "[::1]:3128".
  const bool v6 = endpoint.host.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
}

std::expected<std::optional<Endpoint>, ProxyError> parseProxySetting(std::string_view setting) {
  setting = trimmedBlank(setting);
  if (setting.find('=') == std::string_view::npos) return oneServer(setting, setting);
  // Chromium's per-scheme list: "http=h:p;https=h:p;socks=h:p".
  std::optional<std::string_view> http;
  std::optional<std::string_view> https;
  std::string_view rest = setting;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view entry = trimmedBlank(rest.substr(0, semicolon));
    const std::size_t equals = entry.find('=');
    if (equals != std::string_view::npos) {
      const std::string scheme = text::lowercased(entry.substr(0, equals));
      if (scheme == "http") http = entry.substr(equals + 1);
      if (scheme == "https") https = entry.substr(equals + 1);
    } else if (!entry.empty()) {
      if (!http) http = entry;
      if (!https) https = entry;
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  // The https server wins over the http one. A list with only other schemes, such as socks=, ends
  // in the error below.
  if (https) return oneServer(*https, setting);
  if (http) return oneServer(*http, setting);
  return std::unexpected(unusable(setting, "nenhum proxy http na lista."));
}

}  // namespace kv::proxy
