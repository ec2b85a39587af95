// libFuzzer target over the JSON decoders: the agents' mailbox envelope and
// the clinical record's identifiers, idempotency key, access context and
// resource version. The first byte picks the decoder. Never a crash, and
// whatever decodes encodes again and decodes to the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kv/agents/mailbox_envelope.hpp"
#include "kv/clinical-record/record_json.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

template <class Decode>
void roundTrip(const kv::json::Json& value, Decode decode) {
  const auto decoded = decode(value);
  if (!decoded) return;
  const auto again = decode(kv::ClinicalRecordJson::toJson(*decoded));
  check(again.has_value() && *again == *decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  namespace record = kv::ClinicalRecordJson;

  if (data[0] % 6 == 0) {
    const auto envelope = kv::mailboxEnvelopeFromJsonText(text);
    if (envelope) {
      const auto again = kv::mailboxEnvelopeFromJsonText(kv::toJsonText(*envelope));
      check(again.has_value() && again->intact() == envelope->intact());
    }
    return 0;
  }
  const auto parsed = record::parse(text);
  if (!parsed) return 0;
  switch (data[0] % 6) {
    case 1:
      roundTrip(*parsed,
                [](const auto& value) { return record::identifierFromJson<kv::identifier_tag::Patient>(value); });
      break;
    case 2: roundTrip(*parsed, [](const auto& value) { return record::idempotencyKeyFromJson(value); }); break;
    case 3: roundTrip(*parsed, [](const auto& value) { return record::accessContextFromJson(value); }); break;
    case 4: roundTrip(*parsed, [](const auto& value) { return record::resourceVersionFromJson(value); }); break;
    default: roundTrip(*parsed, [](const auto& value) { return record::uuidFromJson(value); }); break;
  }
  return 0;
}
