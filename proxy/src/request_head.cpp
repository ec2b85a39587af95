#include "kv/proxy/request_head.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>

#include "kv/core/text.hpp"

namespace kv::proxy {

namespace {

// The blank line that ends a head. Its four bytes are added to the position where it is found, so
// the returned length covers the whole head.
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// Longest host name accepted, measured after one trailing dot is dropped.
constexpr std::size_t kMaxHostBytes = 253;

Rejection reject(int status, std::string message) { return Rejection{status, std::move(message)}; }

// Letters, digits and the listed symbols are the characters allowed in method and header names.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar); }

// Counts bytes below 0x20 and DEL as control characters. Each caller decides whether tab is
// allowed.
bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return text::lowercased(a) == text::lowercased(b); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The 18-digit cap keeps every accepted string below 10^18, which fits in uint64. Signs, spaces,
// trailing text and values above `max` all yield nullopt, so "-1" fails.
std::optional<std::uint64_t> decimal(std::string_view digits, std::uint64_t max) {
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > max) return std::nullopt;
  return value;
}

// A bracketed host must parse as IPv6 through inet_pton. Any other host loses one trailing dot and
// must be 1 to 253 bytes, must not start with a dot, may use only letters, digits, '-', '.' and
// '_', and may not contain an empty label. A percent escape such as "%70" therefore fails. The
// result is lowercased, so "API.x.test." and "api.x.test" compare equal.
std::optional<std::string> hostOf(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const std::string inner(host.substr(1, host.size() - 2));
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, inner.c_str(), bytes) != 1) return std::nullopt;
    return text::lowercased(inner);
  }
  // Only one trailing dot is removed, so "a.." still holds ".." and is refused below.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.size() > kMaxHostBytes || host.front() == '.') return std::nullopt;
  for (const char c : host) {
    const bool allowed =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!allowed) return std::nullopt;
  }
  if (host.find("..") != std::string_view::npos) return std::nullopt;
  return text::lowercased(host);
}

// "host:port", "[v6]:port", or without the port when a default is given.
std::expected<std::pair<std::string, std::uint16_t>, Rejection> authorityOf(std::string_view authority,
                                                                            std::optional<std::uint16_t> fallback) {
  // Userinfo is refused before the authority is split, so text before an '@' can never be read as
  // the host.
  if (authority.find('@') != std::string_view::npos) {
    return std::unexpected(reject(400, "Informação de usuário no endereço não é aceita."));
  }
  std::string_view host = authority;
  std::optional<std::string_view> port;
  const std::size_t closing = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  const auto parsedHost = hostOf(host);
  if (!parsedHost) return std::unexpected(reject(400, "Host inválido no pedido."));
  std::uint16_t number = 0;
  // An empty port, as in "host:", counts as no port at all. It falls back to 80 for http URLs and
  // is refused for CONNECT, which passes no fallback.
  if (port && !port->empty()) {
    const auto value = decimal(*port, 65535);
    // decimal caps the value at 65535, so 70000 fails, and port 0 is refused here.
    if (!value || *value == 0) return std::unexpected(reject(400, "Porta inválida no pedido."));
    number = static_cast<std::uint16_t>(*value);
  } else if (fallback) {
    number = *fallback;
  } else {
    return std::unexpected(reject(400, "CONNECT precisa de host:porta."));
  }
  return std::pair{*parsedHost, number};
}

std::string authorityText(const RequestTarget& target, bool withDefaultPort) {
  const bool v6 = target.host.find(':') != std::string::npos;
  std::string out;
  if (v6) out.push_back('[');
  out.append(target.host);
  if (v6) out.push_back(']');
  if (withDefaultPort || target.port != 80) out.append(":").append(std::to_string(target.port));
  return out;
}

// Header names a proxy must not pass on, plus those the Connection header lists.
std::vector<std::string> hopByHop(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::vector<std::string> names = {
      "connection", "proxy-connection",  "keep-alive", "proxy-authorization", "proxy-authenticate", "te",
      "trailer",    "transfer-encoding", "upgrade"};
  for (const auto& [name, value] : headers) {
    if (!equalsIgnoringCase(name, "connection")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view token = trimmed(rest.substr(0, comma));
      if (!token.empty()) names.push_back(text::lowercased(token));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return names;
}

// The name is lowercased before the search, because every entry in `names` is lowercase.
bool listed(const std::vector<std::string>& names, std::string_view name) {
  const std::string lower = text::lowercased(name);
  return std::find(names.begin(), names.end(), lower) != names.end();
}

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

}  // namespace

// The unfinished last line is also checked against maxLineBytes, so one endless line is cut off
// long before maxHeadBytes is reached. The return value is 0 while more bytes are needed.
std::expected<std::size_t, Rejection> headLength(std::string_view buffer, const HeadLimits& limits) {
  const std::size_t end = buffer.find(kHeadEnd);
  // The whole head, terminator included, must fit within maxHeadBytes. A terminator found beyond
  // that limit still gets 431.
  if (end != std::string_view::npos && end + kHeadEnd.size() <= limits.maxHeadBytes) return end + kHeadEnd.size();
  if (end != std::string_view::npos || buffer.size() >= limits.maxHeadBytes) {
    return std::unexpected(reject(431, "Cabeçalho do pedido grande demais."));
  }
  // Only the bytes after the last LF are measured here. The complete lines are checked one by one
  // in parseRequestHead.
  const std::size_t lastBreak = buffer.rfind('\n');
  const std::size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
  if (buffer.size() - lineStart > limits.maxLineBytes) {
    return std::unexpected(reject(431, "Linha do pedido grande demais."));
  }
  return 0;
}

std::expected<RequestHead, Rejection> parseRequestHead(std::string_view head, const HeadLimits& limits) {
  if (!head.ends_with(kHeadEnd)) return std::unexpected(reject(400, "Pedido incompleto."));
  // After this, the head ends with the last line's own CRLF, so the loop below sees every line,
  // the last one included, ended by CRLF.
  head.remove_suffix(2);  // the blank line's own break
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t lf = head.find('\n');
    // Rejects a bare LF line ending, including an LF at the very start where no CR can come before
    // it.
    if (lf == std::string_view::npos || lf == 0 || head[lf - 1] != '\r') {
      return std::unexpected(reject(400, "Quebra de linha inválida no pedido."));
    }
    const std::string_view line = head.substr(0, lf - 1);
    // A lone CR inside a line is refused as well, so CR can appear only as part of CRLF.
    if (line.find('\r') != std::string_view::npos) {
      return std::unexpected(reject(400, "Quebra de linha inválida no pedido."));
    }
    if (line.size() > limits.maxLineBytes) return std::unexpected(reject(431, "Linha do pedido grande demais."));
    lines.push_back(line);
    head.remove_prefix(lf + 1);
  }
  if (lines.empty() || lines.front().empty()) return std::unexpected(reject(400, "Linha de pedido ausente."));
  // The count excludes the request line. With maxHeaders 8, a ninth header gets 431.
  if (lines.size() - 1 > limits.maxHeaders) return std::unexpected(reject(431, "Cabeçalhos demais no pedido."));

  RequestHead out;
  const std::string_view requestLine = lines.front();
  // The request line is split at its first and last spaces: the method is before the first, the
  // version after the last, and the target is between them. "LIXO" has no space and is refused.
  const std::size_t firstSpace = requestLine.find(' ');
  const std::size_t lastSpace = requestLine.rfind(' ');
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) {
    return std::unexpected(reject(400, "Linha de pedido malformada."));
  }
  out.method = std::string(requestLine.substr(0, firstSpace));
  out.target = std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
  out.version = std::string(requestLine.substr(lastSpace + 1));
  // The target may hold no spaces, control bytes or bytes at or above 0x80.
  const bool targetOk = !out.target.empty() && std::none_of(out.target.begin(), out.target.end(), [](char c) {
    return c == ' ' || isControl(c) || static_cast<unsigned char>(c) >= 0x80;
  });
  if (!isToken(out.method) || !targetOk) return std::unexpected(reject(400, "Linha de pedido malformada."));
  // The version is compared exactly, so "HTTP/2.0" or a lowercase "http/1.1" both get 505.
  if (out.version != "HTTP/1.1" && out.version != "HTTP/1.0") {
    return std::unexpected(reject(505, "Versão de HTTP não suportada."));
  }

  std::optional<std::uint64_t> length;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // A line starting with a space or tab continues the previous header (obsolete folding) and is
    // refused outright.
    if (line.front() == ' ' || line.front() == '\t') {
      return std::unexpected(reject(400, "Cabeçalho dobrado em linhas não é aceito."));
    }
    const std::size_t colon = line.find(':');
    // The name must be a token that ends right at the colon, so "Nome : v", with its space, fails.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
      return std::unexpected(reject(400, "Cabeçalho malformado no pedido."));
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (std::any_of(value.begin(), value.end(), [](char c) { return isControl(c) && c != '\t'; })) {
      return std::unexpected(reject(400, "Cabeçalho malformado no pedido."));
    }
    // Every Transfer-Encoding is refused with 501, so a body length can come only from
    // Content-Length.
    if (equalsIgnoringCase(name, "transfer-encoding")) {
      return std::unexpected(reject(501, "Transfer-Encoding no pedido não é aceito."));
    }
    if (equalsIgnoringCase(name, "content-length")) {
      // Content-Length is capped at 2^40. A repeat is accepted only with the same value, so 3
      // followed by 4 gives 400.
      const auto value64 = decimal(value, std::uint64_t{1} << 40);
      if (!value64 || (length && *length != *value64)) {
        return std::unexpected(reject(400, "Content-Length inválido no pedido."));
      }
      length = value64;
    }
    out.headers.emplace_back(std::string(name), std::string(value));
  }
  // A head with no Content-Length has a body of length 0.
  out.contentLength = length.value_or(0);
  return out;
}

std::expected<RequestTarget, Rejection> requestTarget(const RequestHead& head) {
  RequestTarget out;
  // CONNECT passes no fallback port, so its target must name one, and the result is marked as a
  // tunnel.
  if (head.method == "CONNECT") {
    const auto authority = authorityOf(head.target, std::nullopt);
    if (!authority) return std::unexpected(authority.error());
    out.tunnel = true;
    std::tie(out.host, out.port) = *authority;
    return out;
  }
  const std::string lower = text::lowercased(head.target.substr(0, 8));
  if (lower.starts_with("https://")) return std::unexpected(reject(400, "Endereços https passam por CONNECT."));
  if (!lower.starts_with("http://")) {
    return std::unexpected(reject(400, "Este é um proxy: o pedido precisa de um endereço http:// completo."));
  }
  const std::string_view rest = std::string_view(head.target).substr(7);
  const std::size_t pathStart = rest.find_first_of("/?#");
  const auto authority = authorityOf(rest.substr(0, pathStart), std::uint16_t{80});
  if (!authority) return std::unexpected(authority.error());
  std::tie(out.host, out.port) = *authority;
  std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  path = path.substr(0, path.find('#'));
  if (!path.starts_with('/')) out.originForm.push_back('/');
  out.originForm.append(path);
  return out;
}

std::string forwardedHead(const RequestHead& head, const RequestTarget& target, bool toUpstreamProxy) {
  const std::string authority = authorityText(target, false);
  std::string out = head.method + " ";
  out += toUpstreamProxy ? "http://" + authority + target.originForm : target.originForm;
  out += " " + head.version + "\r\nHost: " + authority + "\r\n";
  const std::vector<std::string> dropped = hopByHop(head.headers);
  for (const auto& [name, value] : head.headers) {
    if (equalsIgnoringCase(name, "host") || listed(dropped, name)) continue;
    out += name + ": " + value + "\r\n";
  }
  out += "Connection: close\r\n\r\n";
  return out;
}

// Content-Length counts the message plus its trailing newline.
std::string errorResponse(int status, std::string_view message) {
  const std::string body = std::string(message) + "\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reasonPhrase(status)) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + body;
}

// Parses leniently: it accepts LF or CRLF, skips empty lines and lines with no colon, and returns
// the input unchanged if no line is found. It drops hop-by-hop names and names listed in
// Connection, but keeps Transfer-Encoding and Trailer, so a chunked body still arrives with its
// framing header. From "Keep-Alive: timeout=5" and "Connection: Keep-Alive, X-Oculto", it removes
// Keep-Alive, Connection and X-Oculto.
std::string closingResponseHead(std::string_view head) {
  std::vector<std::string_view> lines;
  std::string_view rest = head;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  if (lines.empty()) return std::string(head);
  std::vector<std::pair<std::string, std::string>> headers;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t colon = lines[i].find(':');
    if (colon == std::string_view::npos) continue;
    headers.emplace_back(std::string(lines[i].substr(0, colon)), std::string(trimmed(lines[i].substr(colon + 1))));
  }
  // Starts from three connection names and adds hopByHop's result, minus Transfer-Encoding and
  // Trailer, so te, upgrade and the proxy-auth headers are dropped too.
  const std::vector<std::string> connectionOnly = [&headers] {
    std::vector<std::string> names = {"connection", "proxy-connection", "keep-alive"};
    const auto more = hopByHop(headers);
    for (const std::string& name : more) {
      if (name != "transfer-encoding" && name != "trailer") names.push_back(name);
    }
    return names;
  }();
  std::string out(lines.front());
  out += "\r\n";
  for (const auto& [name, value] : headers) {
    if (listed(connectionOnly, name) && !equalsIgnoringCase(name, "transfer-encoding") &&
        !equalsIgnoringCase(name, "trailer")) {
      continue;
    }
    out += name + ": " + value + "\r\n";
  }
  // The single Connection header written, because any earlier Connection header was skipped above.
  out += "Connection: close\r\n\r\n";
  return out;
}

}  // namespace kv::proxy
