// kestrova-lint: runs the clinical lint over files and directories and prints
// each finding as "path:line: error: message [id]" so that editors and CI logs
// link to it.

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "file_gathering.hpp"
#include "kv/clinical-guards/clinical_lint.hpp"
#include "kv/core/json.hpp"
#include "printable.hpp"

namespace {

// Exit codes listed in the help text: no findings, findings, and usage or read trouble.
constexpr int exitPassed = 0;
constexpr int exitFindings = 1;
constexpr int exitTrouble = 2;

// Help printed by -h or --help; it describes the file-size limit, the skipped directories and the
// escaping of names that the other source files implement.
constexpr std::string_view helpText = R"(Uso: kestrova-lint [--json] [--] CAMINHO...

Verifica o código das telas clínicas e os dados de exemplo:
  • nenhuma fonte abaixo do piso de 11pt em arquivos .swift, escrita
    diretamente ou escondida atrás de uma condicional;
  • nenhuma corrida longa de dígitos (seis ou mais) em literais de texto de
    arquivos de exemplo: nome com "seed", "fixture" ou "sample", ou caminho
    com "/seed" tal como escrito ("./seed/x.json" conta, "seed/x.json" não).

Cada CAMINHO é um arquivo, sempre lido, ou um diretório, percorrido por
inteiro. Nos diretórios só são lidos os arquivos que o lint pode apontar
(.swift e arquivos de exemplo). Não são percorridos: .git, .build, build,
diretórios que contêm CMakeCache.txt (árvores de compilação) e links
simbólicos para diretórios. Os caminhos saem como foram escritos, unidos aos
nomes encontrados nos diretórios.

Cada achado sai como "caminho:linha: error: mensagem [id]"; no fim, uma linha
de resumo. Um arquivo ou diretório que não pode ser lido é citado na saída de
erro e os demais são verificados assim mesmo; um arquivo com mais de 8 MiB
não é lido e é citado do mesmo modo. Caracteres de controle nos nomes saem
escapados (\n, \t, \xHH) e a barra invertida sai dobrada, para que nenhum
nome forme uma linha de achado.

Opções:
  --json      imprime o relatório em JSON (findings, filesScanned, passed)
              no lugar das linhas de achados e do resumo
  -h, --help  mostra esta ajuda
  --          o que vem depois é caminho, mesmo que comece com "-"

Código de saída:
  0  nenhum achado
  1  há achados
  2  uso incorreto, ou algum caminho não pôde ser lido
)";

// Stops the build if largestFile changes while the help text still says 8 MiB.
static_assert(kv::lint_tool::largestFile == std::size_t{8} << 20, "the help text names the limit in MiB");

// Every usage message ends by pointing at --help; callers pass a full sentence ending in a period.
void usageError(const std::string& sentence) {
  std::cerr << "kestrova-lint: " << sentence << " Use --help para ajuda.\n";
}

// Singular only for exactly one: counted(1, "achado", "achados") gives "1 achado", and 0 gives "0
// achados".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// JSON report with each finding's id, severity and message, the file count and the pass flag;
// unlike the text output, it carries no separate path and line.
kv::json::Json toJson(const kv::ClinicalLintReport& report) {
  kv::json::Json findings = kv::json::Json::array();
  for (const auto& finding : report.findings) {
    findings.push_back(
        {{"id", finding.id}, {"severity", std::string(kv::rawValue(finding.severity))}, {"message", finding.message}});
  }
  return {{"findings", std::move(findings)}, {"filesScanned", report.filesScanned}, {"passed", report.passed()}};
}

// Paths, and the messages and ids that hold them, are printed escaped: a
// file name cannot start a line of its own.
void printFindings(const kv::ClinicalLintReport& report, std::size_t unreadable, std::size_t tooLarge) {
  using kv::lint_tool::printable;
  for (const auto& finding : report.findings) {
    const std::string severity(kv::rawValue(finding.severity));
    // A finding that has a location gets "path:line:"; one without gets the tool name, as in the
    // summary.
    if (const auto where = kv::ClinicalLint::location(finding)) {
      std::cout << printable(where->path) << ':' << where->line << ": ";
    } else {
      std::cout << "kestrova-lint: ";
    }
    std::cout << severity << ": " << printable(finding.message) << " [" << printable(finding.id) << "]\n";
  }
  // Example summary: two findings in three files and one unreadable path print "kestrova-lint: 2
  // achados em 3 arquivos; 1 caminho ilegível.".
  std::cout << "kestrova-lint: "
            << (report.findings.empty() ? std::string("nenhum achado")
                                        : counted(report.findings.size(), "achado", "achados"))
            << " em " << counted(report.filesScanned, "arquivo", "arquivos");
  if (unreadable > 0) std::cout << "; " << counted(unreadable, "caminho ilegível", "caminhos ilegíveis");
  if (tooLarge > 0) {
    std::cout << "; " << counted(tooLarge, "arquivo grande demais não lido", "arquivos grandes demais não lidos");
  }
  std::cout << ".\n";
}

}  // namespace

// Options count only before "--". A lone "-" is taken as a path, and an empty argument is refused
// even after "--". Help wins the moment it is met, but an unknown option earlier has already
// returned 2.
int run(int argc, char** argv) {
  bool json = false;
  bool onlyPaths = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!onlyPaths && (argument == "-h" || argument == "--help")) {
      std::cout << helpText;
      return exitPassed;
    }
    if (!onlyPaths && argument == "--json") {
      json = true;
    } else if (!onlyPaths && argument == "--") {
      onlyPaths = true;
    } else if (!onlyPaths && argument.starts_with('-') && argument != "-") {
      usageError("opção desconhecida \"" + std::string(argument) + "\".");
      return exitTrouble;
    } else if (argument.empty()) {
      usageError("caminho vazio.");
      return exitTrouble;
    } else {
      paths.emplace_back(argument);
    }
  }
  if (paths.empty()) {
    usageError("informe ao menos um arquivo ou diretório.");
    return exitTrouble;
  }

  // Read errors go to standard error before the report, and the files that were read are still
  // linted.
  const auto gathered = kv::lint_tool::gather(paths);
  for (const auto& error : gathered.errors) std::cerr << "kestrova-lint: " << error << '\n';
  const auto report = kv::ClinicalLint::report(gathered.files);

  if (json) {
    // File names and contents need not be valid UTF-8: invalid bytes print as U+FFFD.
    std::cout << toJson(report).dump(2, ' ', false, kv::json::Json::error_handler_t::replace) << '\n';
  } else {
    // errors holds both kinds of trouble, so the unreadable count is what remains after the
    // too-large files are taken out.
    printFindings(report, gathered.errors.size() - gathered.tooLarge, gathered.tooLarge);
  }
  std::cout.flush();
  // A failed write to standard output, such as a closed pipe, ends in exit code 2 even when the
  // lint passed.
  if (!std::cout) return exitTrouble;
  // An unreadable or too-large path gives exit code 2 even with findings present, since the run
  // did not see everything.
  if (!gathered.errors.empty()) return exitTrouble;
  return report.passed() ? exitPassed : exitFindings;
}

// Whatever goes wrong ends in the documented exit code with a sentence, never
// in an abort without a report.
int main(int argc, char** argv) {
  // std::bad_alloc is caught before std::exception, so running out of memory gets its own
  // sentence; each handler falls through to exit code 2.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "kestrova-lint: memória insuficiente; nada foi verificado por inteiro.\n";
  } catch (const std::exception& error) {
    std::cerr << "kestrova-lint: erro interno: " << kv::lint_tool::printable(error.what()) << '\n';
  } catch (...) {
    std::cerr << "kestrova-lint: erro interno.\n";
  }
  return exitTrouble;
}
