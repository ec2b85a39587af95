// libFuzzer target over ExcerptIssuer::issue. Besides not crashing, one verdict
// per visible text: whenever a text is issued, the text as a reader sees it
// (its normalised reading) is issued too; a refusal's findings lie on
// character boundaries of the raw text, and the text with its findings
// replaced by markers is never refused again for a marker; anything else aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kv/clinical-guards/excerpt_findings.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/clinical-guards/strict_reading.hpp"
#include "kv/core/text.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const kv::AgentConsent consent{true, std::string(kv::AgentConsent::requiredStatement)};
  const kv::EgressDestination cursor = kv::destination::LocalProvider{"cursor"};

  const auto explained = kv::ExcerptIssuer::issueExplained(raw, consent, cursor, true);
  const auto& excerpt = explained.result;
  if (!excerpt) {
    // Where the core's decoder starts a character: a byte that is not UTF-8
    // is a character of its own (read as U+FFFD), even a stray continuation byte.
    std::vector<bool> starts(raw.size() + 1, false);
    for (std::size_t at = 0; at < raw.size(); at += std::max<std::size_t>(kv::text::codePointAt(raw, at).length, 1))
      starts[at] = true;
    starts[raw.size()] = true;
    const auto boundary = [&](std::size_t at) { return starts[at]; };
    for (const auto& finding : explained.findings) {
      check(finding.begin < finding.end && finding.end <= raw.size());
      check(boundary(finding.begin) && boundary(finding.end));
    }
    if (explained.findings.empty() || !kv::text::isValidUtf8(raw)) return 0;
    const auto remedy = kv::replaceFindingsWithMarkers(raw, explained.findings);
    for (const auto& later : kv::ExcerptIssuer::issueExplained(remedy.text, consent, cursor, true).findings) {
      const auto span = std::string_view(remedy.text).substr(later.begin, later.end - later.begin);
      check(!(span.starts_with('[') && span.ends_with(']') && span.find(' ') == std::string_view::npos));
    }
    return 0;
  }
  check(kv::text::isValidUtf8(excerpt->text()));
  check(excerpt->digest() == kv::PHIRedaction::digest(excerpt->text()));
  check(!kv::PHIRedaction::carriesIdentifier(excerpt->text()));

  // The issuer reads bytes that are not UTF-8 as U+FFFD; the reading starts from the same text.
  const std::string text = kv::text::isValidUtf8(raw) ? std::string(raw) : kv::text::toUtf8(kv::text::codePoints(raw));
  const auto visible = kv::StrictReading::normalised(text);
  check(kv::StrictReading::normalised(visible) == visible);
  check(kv::ExcerptIssuer::issue(visible, consent, cursor, true).has_value());
  return 0;
}
