/*
 * Scans the command line for a help or version request before any window exists. The first one
 * found prints its text to standard output and yields exit status 0.
 */
#include "Opcoes.hpp"

#include <cstdio>
#include <string_view>

namespace kv {

namespace {

constexpr std::string_view kAjuda =
    "Uso: kestrova [opção]\n"
    "Abre o Kestrova: fluxo de agentes com aprovação humana, ferramentas clínicas com dados\n"
    "sintéticos, remoto só em localhost e navegador privado, numa janela. Nada é gravado em disco.\n"
    "\n"
    "Opções:\n"
    "  -h, --help       mostra esta ajuda e sai\n"
    "  -v, --version    mostra a versão e sai\n"
    "\n"
    "Variáveis de ambiente, lidas uma vez ao abrir:\n"
    "  KESTROVA_SECAO=<seção>   abre nesta seção: hoje, apps, agentes, ferramentas, seguranca ou web\n"
    "  KESTROVA_SEM_SPLASH=1    pula a tela de abertura\n"
    "  KESTROVA_PALETA=1        abre com a paleta de comandos\n"
    "  KESTROVA_MODULO=<id>     abre a gaveta do módulo: core, rec, guard, web, bot, dev, rem, console,\n"
    "                           media ou tele\n";

}  // namespace

std::optional<int> responderOpcoes(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view opcao = argv[i];
    // What follows belongs to the web engine.
    if (opcao == "--webEngineArgs") break;
    // Arguments are checked in order, so "-v -h" prints only the version.
    if (opcao == "-h" || opcao == "--help") {
      std::fwrite(kAjuda.data(), 1, kAjuda.size(), stdout);
      return 0;
    }
    if (opcao == "-v" || opcao == "--version") {
      // KESTROVA_VERSION must expand to a C string for the %s.
      std::printf("Kestrova %s\n", KESTROVA_VERSION);
      return 0;
    }
  }
  // Unrecognised options are ignored here, not rejected.
  return std::nullopt;
}

}  // namespace kv
