// Throughput of the lab pair extractor over a 16,000-character synthetic note,
// and of the clinical lint over a synthetic in-memory tree of 2,000 files
// (target: the whole tree in under a second). Every name and number below is
// invented.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kv/clinical-guards/clinical_lint.hpp"
#include "kv/clinical-record/lab_pairs.hpp"
#include "kv/core/text.hpp"

namespace {

// The length is counted in graphemes through kv::text, not in bytes, so the note's byte size,
// which is what the throughput figure uses, comes out larger because the text holds accented
// multi-byte characters.
constexpr std::size_t noteCharacters = 16000;
constexpr int treeFiles = 2000;

// The note is built once, inside a function-local static, so its construction stays outside every
// timed loop. Whole paragraphs are appended until the count reaches at least noteCharacters. The
// digit n cycles 0 to 9, so the values differ between paragraphs: for i = 13, n is "3" and Hb/Ht
// reads "13,2/33".
const std::string& syntheticNote() {
  static const std::string note = [] {
    std::string text;
    for (int i = 0; kv::text::graphemeCount(text) < noteCharacters; ++i) {
      const std::string n = std::to_string(i % 10);
      text += "Evolução do dia " + n +
              ": criança em bom estado geral, afebril há 24 horas, aceitando dieta. "
              "Exames: Hb/Ht 1" +
              n + ",2/3" + n + "; Na/K = 13" + n + "/4," + n + "; ureia/creatinina 2" + n + "/0,4; TGO/TGP 3" + n +
              "/2" + n +
              ". Sódio/potássio de controle 140/3,9. Sem outras alterações "
              "laboratoriais. Conduta mantida, reavaliação em 12 horas com novo controle de eletrólitos.\n";
    }
    // The last paragraph overshoots the target, so the text is cut back to the first
    // noteCharacters graphemes.
    return std::string(kv::text::graphemePrefix(text, noteCharacters));
  }();
  return note;
}

std::string swiftScreen(int index) {
  std::string text = "import SwiftUI\n\nstruct Tela" + std::to_string(index) + ": View {\n";
  text += "    var compacto: Bool\n    var body: some View {\n        VStack(alignment: .leading, spacing: 8) {\n";
  for (int line = 0; line < 60; ++line) {
    const int size = 9 + (index + line) % 12;
    switch (line % 4) {
      case 0:
        text += "            Text(\"Campo " + std::to_string(line) + "\").font(.system(size: " + std::to_string(size) +
                "))\n";
        break;
      case 1:
        text += "            Rotulo(titulo: \"Dose\", size: compacto ? " + std::to_string(size) + " : 17)\n";
        break;
      case 2: text += "            Divider().padding(.horizontal, 12)\n"; break;
      default: text += "            // Agrupa os sinais vitais na mesma linha para leitura rápida.\n"; break;
    }
  }
  text += "        }\n    }\n}\n";
  return text;
}

std::string seedData(int index) {
  std::string text = "[\n";
  for (int line = 0; line < 40; ++line) {
    const std::string n = std::to_string((index * 41 + line) % 1000);
    if (line % 5 == 0) {
      text += "  {\"id\": \"3F2504E0-4F89-11D3-9A0C-0305E82C3301\", \"registro\": \"9" + n + "0001\"},\n";
    } else {
      text += "  {\"nome\": \"Pessoa Sintética " + n + "\", \"leito\": \"" + n + "\", \"telefone\": \"9" + n + "-43" +
              n + "\"},\n";
    }
  }
  return text + "]\n";
}

// The split follows i % 5. Residues 0 to 2 give 1200 Swift screens, 3 gives 400 JSON seeds, and 4
// gives 400 Markdown notes that reuse the seed text. The files are spread over 37 module
// directories.
const std::vector<kv::ClinicalLintFile>& syntheticTree() {
  static const std::vector<kv::ClinicalLintFile> files = [] {
    std::vector<kv::ClinicalLintFile> tree;
    for (int i = 0; i < treeFiles; ++i) {
      const std::string dir = "Modulo" + std::to_string(i % 37) + "/";
      if (i % 5 < 3) {
        tree.push_back({"Sources/" + dir + "Tela" + std::to_string(i) + ".swift", swiftScreen(i)});
      } else if (i % 5 == 3) {
        tree.push_back({"Dados/" + dir + "PacienteSeed" + std::to_string(i) + ".json", seedData(i)});
      } else {
        tree.push_back({"Docs/" + dir + "Nota" + std::to_string(i) + ".md", seedData(i)});
      }
    }
    return tree;
  }();
  return files;
}

// This sums the contents sizes again on each call; it is called once, after the timed loop.
std::size_t treeBytes() {
  std::size_t bytes = 0;
  for (const auto& file : syntheticTree()) bytes += file.contents.size();
  return bytes;
}

void LabPairs(benchmark::State& state) {
  const auto& note = syntheticNote();
  // This check skips the run when the extractor finds nothing, since timing an empty result would
  // be meaningless.
  if (kv::LabPairExtractor::extract(note).empty()) {
    state.SkipWithError("the synthetic note holds no pairs");
    return;
  }
  for (auto _ : state) {
    auto pairs = kv::LabPairExtractor::extract(note);
    benchmark::DoNotOptimize(pairs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
  // This extra extraction runs after the timed loop, so it does not count toward the time.
  state.counters["pairs"] = static_cast<double>(kv::LabPairExtractor::extract(note).size());
}

void LintTree2000Files(benchmark::State& state) {
  const auto& tree = syntheticTree();
  for (auto _ : state) {
    auto report = kv::ClinicalLint::report(tree);
    benchmark::DoNotOptimize(report);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * treeBytes()));
  state.counters["files"] = static_cast<double>(tree.size());
  state.counters["findings"] = static_cast<double>(kv::ClinicalLint::report(tree).findings.size());
}

}  // namespace

// Repeating the runs and reporting only aggregates gives summary statistics rather than one row
// per repetition.
BENCHMARK(LabPairs)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(LintTree2000Files)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
