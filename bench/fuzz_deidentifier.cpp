// libFuzzer target over DeIdentifier::apply in both modes and the digit-run
// mask: never a crash, always the four counts, and a masked text has no run
// left to mask.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kv/clinical-guards/deidentifier.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto mode : {kv::DeIdentificationMode::substitute, kv::DeIdentificationMode::remove}) {
    const auto report = kv::DeIdentifier::apply(text, mode);
    check(report.counts.size() == 4);
    for (const auto* key : {"cpf", "nome", "data", "prontuario"}) check(report.counts.contains(key));
    const auto masked = kv::PHIRedaction::scrub(report.text);
    check(!kv::PHIRedaction::carriesIdentifier(masked));
    check(kv::PHIRedaction::digest(masked).size() == 64);
  }
  return 0;
}
