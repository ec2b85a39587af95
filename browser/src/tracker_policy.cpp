/*
 * Decides whether an address may load: decide checks the scheme, then that a host is present, then
 * that it canonicalises, then isTracker, and returns the first Block it meets. canonicalHost
 * undoes percent-escapes and applies ICU's UTS #46 to-ASCII mapping; isTracker compares that
 * output with blockedSuffixes at label boundaries. cookiePartition names the cookie store for each
 * container.
 */
#include "kv/browser/tracker_policy.hpp"

#include <unicode/idna.h>

#include <memory>

#include "kv/core/icu_text.hpp"
#include "kv/core/text.hpp"
#include "kv/core/uuid.hpp"

namespace kv::TrackerPolicy {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after '%': "%2E" becomes one byte, while "%zz" or a trailing
    // "%4" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> canonicalHost(std::string_view host) {
  // Built once and shared by every call. If ICU fails to create it, every host canonicalises to
  // absent, so isTracker then blocks every non-empty host.
  static const std::unique_ptr<const icu::IDNA> idna = [] {
    UErrorCode created = U_ZERO_ERROR;
    std::unique_ptr<const icu::IDNA> instance(icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_ASCII, created));
    return U_SUCCESS(created) ? std::move(instance) : nullptr;
  }();
  if (!idna) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString ascii;
  icu::IDNAInfo info;
  idna->nameToASCII(text::toUnicode(percentDecoded(host)), ascii, info, status);
  if (U_FAILURE(status) || info.hasErrors()) return std::nullopt;
  std::string canonical = text::fromUnicode(ascii);
  while (!canonical.empty() && canonical.back() == '.') canonical.pop_back();
  if (canonical.empty()) return std::nullopt;
  return canonical;
}

bool isTracker(std::string_view host) {
  if (host.empty()) return false;
  const auto canonical = canonicalHost(host);
  if (!canonical) return true;
  const std::string& candidate = *canonical;
  for (const std::string_view entry : blockedSuffixes) {
    if (candidate == entry) return true;
    // The character before the matched suffix must be '.': "stats.doubleclick.net" matches,
    // "notdoubleclick.net" (with 't') does not.
    if (candidate.size() > entry.size() && candidate.ends_with(entry) &&
        candidate[candidate.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

NavigationDecision decide(const ParsedUrl& url, const PrivateContainer& container) {
  // An absent scheme lowercases to an empty string and is refused like any other non-http scheme.
  const std::string scheme = url.scheme ? text::lowercased(*url.scheme) : std::string();
  if (scheme != "https" && scheme != "http") {
    return navigation::Block{"Só http e https entram no contêiner " + container.name + "."};
  }
  if (!url.host || url.host->empty()) return navigation::Block{"URL sem host."};
  if (!canonicalHost(*url.host)) return navigation::Block{std::string(invalidURLReason)};
  // The message quotes the host as typed, not in its canonical form.
  if (isTracker(*url.host)) return navigation::Block{"Rastreador bloqueado: " + *url.host + "."};
  return navigation::Allow{};
}

std::string cookiePartition(const PrivateContainer& container) {
  if (container.persistent) return "persist:" + container.id;
  return "ephemeral:" + container.id + ":" + uuid::randomUpper();
}

}  // namespace kv::TrackerPolicy
