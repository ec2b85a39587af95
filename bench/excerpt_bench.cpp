// Cost of the privacy boundary on a long synthetic note: one full excerpt
// issue (target: at most 2 ms for 16,000 characters) beside the first reading
// alone (de-identify, mask, identity and digit-run checks: the issue before
// the stricter second reading), the de-identifier's throughput, and the other
// stages for where the time goes; the person-name lexicon's parse time and
// memory, and the explained issue of a refused note.
// Every name and number below is invented.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../clinical-guards/src/person_names.hpp"
#include "kv/clinical-guards/deidentifier.hpp"
#include "kv/clinical-guards/excerpt_findings.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/clinical-guards/patient_identity_guard.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/clinical-guards/strict_reading.hpp"
#include "kv/core/text.hpp"
#include "timing.hpp"

namespace {

constexpr std::size_t noteCharacters = 16000;

std::string twoDigits(int n) {
  char buffer[3];
  std::snprintf(buffer, sizeof buffer, "%02d", n % 100);
  return buffer;
}

// A synthetic evolution note, paragraph after paragraph with fake identifiers,
// cut to exactly `noteCharacters` user-perceived characters.
const std::string& syntheticNote() {
  static const std::string note = [] {
    std::string text;
    for (int i = 0; kv::text::graphemeCount(text) < noteCharacters; ++i) {
      const std::string n = twoDigits(i);
      text += "Paciente: Pessoa Sintetica Teste, CPF 000.0" + n + ".000-" + n + " (fictício), prontuário 0001" + n +
              ". Nascimento " + n + "/01/2000.\n";
      text +=
          "Evolução: febre há 3 dias, tosse seca, sem dispneia. Exame físico: bom estado geral, corado, "
          "hidratado, eupneico, acianótico. Ausculta pulmonar com murmúrio vesicular presente "
          "bilateralmente, sem ruídos adventícios; ritmo cardíaco regular em dois tempos.\n";
      text +=
          "Conduta: hidratação oral, antitérmico se febre acima de 38,5 °C, retorno em 48 horas ou antes "
          "se sinais de alarme. Contato do responsável: 9" +
          n + "00-00" + n + ". Registro MRN 77" + n + "-XZ.\n\n";
    }
    return std::string(kv::text::graphemePrefix(text, noteCharacters));
  }();
  return note;
}

const kv::AgentConsent consent{true, std::string(kv::AgentConsent::requiredStatement)};
const kv::EgressDestination cursor = kv::destination::LocalProvider{"cursor"};

void ExcerptIssue(benchmark::State& state) {
  const auto& note = syntheticNote();
  const auto check = kv::ExcerptIssuer::issue(note, consent, cursor, true);
  if (!check) {
    state.SkipWithError("the synthetic note was refused: it no longer exercises the whole issue");
    return;
  }
  for (auto _ : state) {
    auto excerpt = kv::ExcerptIssuer::issue(note, consent, cursor, true);
    benchmark::DoNotOptimize(excerpt);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
  state.counters["chars"] = static_cast<double>(kv::text::graphemeCount(note));
}

// The issue without its second reading, built from the same public stages.
void ExcerptIssueFirstReadingOnly(benchmark::State& state) {
  const auto& note = syntheticNote();
  for (auto _ : state) {
    const auto deidentified = kv::DeIdentifier::apply(note, kv::DeIdentificationMode::substitute).text;
    const auto scrubbed = kv::PHIRedaction::scrub(deidentified);
    const std::string candidate(kv::text::trimWhitespaceAndNewlines(scrubbed));
    auto assessment = kv::PatientIdentityGuard::assess(candidate);
    const bool identifier = kv::PHIRedaction::carriesIdentifier(candidate);
    auto digest = kv::PHIRedaction::digest(candidate);
    benchmark::DoNotOptimize(assessment);
    benchmark::DoNotOptimize(identifier);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
}

// The second reading on its own, on the candidate the first reading leaves.
void StrictReadingExamine(benchmark::State& state) {
  const auto candidate = std::string(kv::text::trimWhitespaceAndNewlines(
      kv::PHIRedaction::scrub(kv::DeIdentifier::apply(syntheticNote(), kv::DeIdentificationMode::substitute).text)));
  for (auto _ : state) {
    auto visible = kv::StrictReading::normalised(candidate);
    auto findings = kv::StrictReading::examine(visible);
    benchmark::DoNotOptimize(findings);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * candidate.size()));
}

void DeIdentifierApply(benchmark::State& state) {
  const auto& note = syntheticNote();
  for (auto _ : state) {
    auto report = kv::DeIdentifier::apply(note, kv::DeIdentificationMode::substitute);
    benchmark::DoNotOptimize(report);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
}

void Scrub(benchmark::State& state) {
  const auto text = kv::DeIdentifier::apply(syntheticNote(), kv::DeIdentificationMode::substitute).text;
  for (auto _ : state) {
    auto scrubbed = kv::PHIRedaction::scrub(text);
    benchmark::DoNotOptimize(scrubbed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void IdentityAssess(benchmark::State& state) {
  const auto text =
      kv::PHIRedaction::scrub(kv::DeIdentifier::apply(syntheticNote(), kv::DeIdentificationMode::substitute).text);
  for (auto _ : state) {
    auto assessment = kv::PatientIdentityGuard::assess(text);
    benchmark::DoNotOptimize(assessment);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The person-name lexicon parsed from its compiled-in text, as on first use.
void PersonLexiconParse(benchmark::State& state) {
  for (auto _ : state) {
    auto lexicon = kv::person_names::Lexicon::parse();
    benchmark::DoNotOptimize(lexicon);
  }
  const auto& shared = kv::person_names::Lexicon::shared();
  std::size_t text = 0;
  for (const auto piece : kv::person_names::compiledText()) text += piece.size();
  state.counters["words"] = static_cast<double>(shared.size());
  state.counters["heap_KiB"] = static_cast<double>(shared.memoryBytes()) / 1024.0;
  state.counters["data_KiB"] = static_cast<double>(text) / 1024.0;
}

// A refused note of the same length, with what refused it located in the raw text.
void ExcerptIssueExplainedRefused(benchmark::State& state) {
  const std::string note = "Segundo a vó Stella Mesquita Albuquerque, a criança tossiu.\n" + syntheticNote();
  for (auto _ : state) {
    auto explained = kv::ExcerptIssuer::issueExplained(note, consent, cursor, true);
    benchmark::DoNotOptimize(explained);
  }
}

}  // namespace

BENCHMARK(PersonLexiconParse)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ExcerptIssueExplainedRefused)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ExcerptIssueFirstReadingOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(ExcerptIssue)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(StrictReadingExamine)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(DeIdentifierApply)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(Scrub)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(IdentityAssess)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  // The issue before the person-name lexicon and the principle rules, measured
  // on the same machine from the previous build (its path is gone from this one).
  std::printf(
      "before (previous build, same machine, loaded): ExcerptIssue median 3.03 ms wall, 2.79 ms CPU; "
      "StrictReadingExamine median 396 us wall, 378 us CPU\n");
  const double load = kv::bench::seconds([] { (void)kv::person_names::Lexicon::shared(); });
  std::printf("person-name lexicon: first use %.2f ms, %zu words, about %zu KiB on the heap\n", load * 1000.0,
              kv::person_names::Lexicon::shared().size(), kv::person_names::Lexicon::shared().memoryBytes() / 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
