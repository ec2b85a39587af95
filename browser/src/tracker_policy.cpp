#include "kv/browser/tracker_policy.hpp"

#include <memory>

#include <unicode/idna.h>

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
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The host the web engine will actually contact: browsers unescape
// percent-encoded hosts, map them with UTS #46 (case, full-width letters and
// dots) and ignore a final root dot. Comparing that form keeps
// "DoubleClick.net.", "doubleclick%2Enet" and the like from slipping past the
// list.
std::string canonicalHost(std::string_view host) {
  std::string decoded = percentDecoded(host);
  std::string canonical;
  UErrorCode status = U_ZERO_ERROR;
  static const std::unique_ptr<const icu::IDNA> idna(icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_ASCII, status));
  if (idna && U_SUCCESS(status)) {
    icu::UnicodeString ascii;
    icu::IDNAInfo info;
    idna->nameToASCII(text::toUnicode(decoded), ascii, info, status);
    if (U_SUCCESS(status) && !info.hasErrors()) canonical = text::fromUnicode(ascii);
  }
  if (canonical.empty()) canonical = text::lowercased(decoded);
  while (!canonical.empty() && canonical.back() == '.') canonical.pop_back();
  return canonical;
}

}  // namespace

bool isTracker(std::string_view host) {
  const std::string candidate = canonicalHost(host);
  for (const std::string_view entry : blockedSuffixes) {
    if (candidate == entry) return true;
    if (candidate.size() > entry.size() && candidate.ends_with(entry) &&
        candidate[candidate.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

NavigationDecision decide(const ParsedUrl& url, const PrivateContainer& container) {
  const std::string scheme = url.scheme ? text::lowercased(*url.scheme) : std::string();
  if (scheme != "https" && scheme != "http") {
    return navigation::Block{"Só http e https entram no contêiner " + container.name + "."};
  }
  if (!url.host || url.host->empty()) return navigation::Block{"URL sem host."};
  if (isTracker(*url.host)) return navigation::Block{"Rastreador bloqueado: " + *url.host + "."};
  return navigation::Allow{};
}

std::string cookiePartition(const PrivateContainer& container) {
  if (container.persistent) return "persist:" + container.id;
  return "ephemeral:" + container.id + ":" + uuid::randomUpper();
}

}  // namespace kv::TrackerPolicy
