// libFuzzer target over ExcerptIssuer::issue. Besides not crashing, one verdict
// per visible text: whenever a text is issued, the text as a reader sees it
// (its normalised reading) is issued too; anything else aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

  const auto excerpt = kv::ExcerptIssuer::issue(raw, consent, cursor, true);
  if (!excerpt) return 0;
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
