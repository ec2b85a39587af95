#include "FerramentaFluxo.hpp"

#include "kv/agents/workflow.hpp"
#include "kv/agents/workflow_catalog.hpp"
#include "kv/agents/workflow_engine.hpp"
#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/egress.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

constexpr std::size_t kLimiteRascunho = 80;

QList<QVariantMap> linhas(const QVariantList& passos) {
  QList<QVariantMap> saida;
  saida.reserve(passos.size());
  for (const QVariant& passo : passos) saida.append(passo.toMap());
  return saida;
}

}  // namespace

struct FerramentaFluxo::Estado {
  std::optional<WorkflowRun> fluxo;
  // The excerpt the current run was opened with; it says which agent it may go to.
  std::optional<GuardedExcerpt> trecho;
};

FerramentaFluxo::FerramentaFluxo(Registro registrar, Segredos segredos, QObject* parent)
    : QObject(parent),
      registrar_(std::move(registrar)),
      segredos_(std::move(segredos)),
      estado_(std::make_unique<Estado>()),
      transcricao_(QStringLiteral("Cursor é o agente padrão. Copilot revisa. Cada passo pede aprovação."),
                   TipoResposta::neutro),
      fase_(QStringLiteral("sem fluxo")),
      passos_(new ModeloLista(
          {"numero", "titulo", "agente", "capacidade", "capacidadeRotulo", "estado", "aguardando", "prompt", "saida"},
          this)) {}

FerramentaFluxo::~FerramentaFluxo() = default;

const std::optional<WorkflowRun>& FerramentaFluxo::fluxo() const { return estado_->fluxo; }

void FerramentaFluxo::responder(Resposta resposta) {
  if (trocar(transcricao_, std::move(resposta))) emit transcricaoChanged();
}

void FerramentaFluxo::mostrarFase() {
  const QString fase = qs(rotulo(estado_->fluxo->phase));
  if (fase == fase_) return;
  fase_ = fase;
  emit faseChanged();
}

void FerramentaFluxo::marcarComoAnterior() {
  if (!estado_->fluxo) return;
  fluxoAnterior_ = true;
  atualizarPainel();
}

void FerramentaFluxo::abrir(const std::string& definitionID, const std::string& texto, bool consentimento) {
  if (!consentimento) {
    responder(
        {QStringLiteral("Marque o consentimento explícito antes de abrir o fluxo. O app não fabrica essa autorização."),
         TipoResposta::recusa});
    marcarComoAnterior();
    return;
  }
  const auto definicao = WorkflowCatalog::find(definitionID);
  if (!definicao) return;
  const AgentConsent consentido{true, std::string(AgentConsent::requiredStatement)};
  const auto trecho =
      ExcerptIssuer::issue(texto, consentido, EgressDestination{destination::LocalProvider{"cursor"}}, true);
  if (!trecho) {
    responder(
        {QStringLiteral("O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento."),
         TipoResposta::recusa});
    marcarComoAnterior();
    return;
  }
  estado_->fluxo = WorkflowEngine::begin(*definicao, trecho->text());
  estado_->trecho = *trecho;
  fluxoAnterior_ = false;
  atualizarPainel();
  mostrarFase();
  responder({QStringLiteral("Fluxo aberto com trecho desidentificado. Aprove o passo antes de qualquer CLI."),
             TipoResposta::sucesso});
  registrar_("fluxo.abrir", definicao->id);
}

void FerramentaFluxo::aprovarPasso() {
  const auto& fluxo = estado_->fluxo;
  const bool aguardando = fluxo && std::holds_alternative<phase::AwaitingApproval>(fluxo->phase) &&
                          fluxo->outputs.size() < fluxo->steps.size();
  if (!aguardando) {
    responder({QStringLiteral("Não há passo aguardando aprovação."), TipoResposta::neutro});
    return;
  }
  WorkflowRun executando = WorkflowEngine::markRunning(*fluxo);
  const std::size_t n = fluxo->outputs.size();
  const WorkflowStep passo = fluxo->steps[n];
  const std::string anterior = fluxo->outputs.empty() ? std::string() : fluxo->outputs.back();
  const std::string prompt = WorkflowEngine::prompt(passo, fluxo->input, anterior);
  // No agent runs: the step's output is a local draft that says so.
  std::string saida = "Rascunho local de " + std::string(title(passo.agent)) +
                      ", sem CLI: " + std::string(text::graphemePrefix(prompt, kLimiteRascunho));
  estado_->fluxo = WorkflowEngine::completeStep(std::move(executando), std::move(saida));
  atualizarPainel();
  mostrarFase();
  responder({QStringLiteral("Passo %1 registrado em modo local. Nenhum agente externo foi chamado.").arg(n + 1),
             TipoResposta::sucesso});
  registrar_("fluxo.aprovar", passo.id);
}

void FerramentaFluxo::recusarPasso() {
  if (!estado_->fluxo) return;
  estado_->fluxo = WorkflowEngine::deny(*estado_->fluxo);
  atualizarPainel();
  mostrarFase();
  responder({QStringLiteral("Passo recusado. Nada foi executado."), TipoResposta::recusa});
}

void FerramentaFluxo::atualizarPainel() {
  const auto& fluxo = estado_->fluxo;
  const auto& trecho = estado_->trecho;
  PainelFluxo novo =
      PainelFluxo::montar(fluxo ? &*fluxo : nullptr, trecho ? &*trecho : nullptr, segredos_(), fluxoAnterior_);
  if (novo == painel_) return;
  painel_ = std::move(novo);
  passos_->trocar(linhas(painel_.passos));
  emit painelChanged();
}

}  // namespace kv
