/*
 * Turns the briefing into a status reply with nothing read from or written to disk. The planner
 * extracts the requested modules and a kind. A fixed "Esqueleto" blueprint is built in memory and
 * diffed against an empty project. The reply lists the modules, the file count, a manifest prefix
 * and every diff entry, and only the intent kind is recorded.
 */
#include "FerramentaStudio.hpp"

#include "kv/core/text.hpp"
#include "kv/devkit/blueprint.hpp"
#include "kv/devkit/dovu_planner.hpp"
#include "kv/devkit/project_diff.hpp"

namespace kv {

FerramentaStudio::FerramentaStudio(Registro registrar, QObject* parent)
    : QObject(parent),
      registrar_(std::move(registrar)),
      briefing_(QStringLiteral("Quero um app macOS de notas clínicas, sem rede de agentes.")),
      studio_(QStringLiteral("O DOVU só lista o que o briefing pediu."), TipoResposta::neutro) {}

void FerramentaStudio::setBriefing(const QString& valor) {
  if (briefing_ == valor) return;
  briefing_ = valor;
  emit briefingChanged();
}

void FerramentaStudio::planejarStudio() {
  const std::string pedido = utf8(briefing_);
  const ProjectIntent intencao = DovuPlanner::intent(pedido);
  // The blueprint is the same whatever the briefing asked for.
  const Blueprint blueprint = BlueprintFactory::make("Esqueleto");
  ProjectDiff::ProposedFiles proposto;
  for (const auto& arquivo : blueprint.files) proposto.emplace(arquivo.path, arquivo.contents);
  // Nothing is read from disk: the current state is always empty.
  const auto entradas = ProjectDiff::compare({}, proposto);

  std::string texto = "Módulos pedidos: ";
  if (intencao.modules.empty()) {
    texto += "nenhum";
  } else {
    // Modules are joined with ", ": modules a and b give "a, b".
    for (std::size_t i = 0; i < intencao.modules.size(); ++i) texto += (i ? ", " : "") + intencao.modules[i];
  }
  texto += "\nRevisão humana: obrigatória\nBlueprint em memória: ";
  texto += std::to_string(blueprint.files.size()) + " arquivos, manifesto ";
  // Cuts after 12 grapheme clusters, so a combined character is never split before the ellipsis.
  texto += std::string(text::graphemePrefix(blueprint.manifest, 12)) + "…\nDiff: ";
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    texto += (i ? ", " : "") + std::string(rawValue(entradas[i].status)) + " " + entradas[i].path;
  }
  texto += "\nNada foi gravado no disco.";
  // A blank briefing asked for nothing: the skeleton is shown, not celebrated.
  const TipoResposta tipo =
      text::trimWhitespaceAndNewlines(pedido).empty() ? TipoResposta::neutro : TipoResposta::sucesso;
  if (trocar(studio_, {qs(texto), tipo})) emit studioChanged();
  // The briefing text itself is never recorded, only the kind the planner gave it.
  registrar_("studio.planejar", intencao.kind);
}

}  // namespace kv
