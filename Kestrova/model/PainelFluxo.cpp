/*
 * Builds the workflow screen's data from one run: its title, its input, destination and one map
 * per step with its state and output. For the step awaiting approval it adds the prompt that step
 * would get and a handoff preview: the planned command line, its risk and whether InvocationGuard
 * accepts it. Every text shown is redacted with the given secrets and then cut to
 * PainelFluxo::limiteTexto graphemes.
 */
#include "PainelFluxo.hpp"

#include "ModeloComum.hpp"
#include "kv/agents/agent_handoff.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/agents/workflow_engine.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/core/invocation_guard.hpp"
#include "kv/core/overloaded.hpp"
#include "kv/core/redactor.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

// The words the screen shows for the raw values, which stay in the code and the audit trail.
QString rotuloDe(AgentCapability capacidade) {
  switch (capacidade) {
    case AgentCapability::plan: return QStringLiteral("planejar");
    case AgentCapability::implement: return QStringLiteral("implementar");
    case AgentCapability::review: return QStringLiteral("revisar");
    case AgentCapability::ask: return QStringLiteral("perguntar");
  }
  // A value outside the listed enumerators gets an empty label.
  return {};
}

QString rotuloDe(RiskLevel risco) {
  switch (risco) {
    case RiskLevel::read: return QStringLiteral("só leitura");
    case RiskLevel::local: return QStringLiteral("local");
    case RiskLevel::external: return QStringLiteral("externo");
    case RiskLevel::externalWrite: return QStringLiteral("escrita externa");
  }
  return {};
}

// Redacted first, then cut: a cut secret would no longer be recognised.
QString mostrar(std::string_view texto, const Redactor& redactor) {
  const std::string limpo = KVLog::line(texto, redactor);
  // The cut falls on a grapheme boundary, so a character with its accents is kept whole; the
  // ellipsis is added only when something was removed.
  const std::string_view inicio = text::graphemePrefix(limpo, PainelFluxo::limiteTexto);
  if (inicio.size() == limpo.size()) return qs(limpo);
  return qs(inicio) + QStringLiteral("…");
}

// The step "Aprovar passo" would complete, by the same rule it uses.
std::optional<std::size_t> passoAguardando(const WorkflowRun& fluxo) {
  if (!std::holds_alternative<phase::AwaitingApproval>(fluxo.phase)) return std::nullopt;
  if (fluxo.outputs.size() >= fluxo.steps.size()) return std::nullopt;
  // The awaiting step is the first one without output: with 3 steps and 1 output it is index 1.
  return fluxo.outputs.size();
}

QString estadoDoPasso(const WorkflowRun& fluxo, std::size_t indice) {
  const std::size_t atual = fluxo.outputs.size();
  // Steps before the output count are done whatever the phase is. After that, only the current
  // step's word depends on the phase, and later steps read "em espera", except under Denied, where
  // they read "cancelado".
  if (indice < atual) return QStringLiteral("concluído");
  const bool eAtual = indice == atual;
  return std::visit(
      Overloaded{
          [&](const phase::AwaitingApproval&) {
            return eAtual ? QStringLiteral("aguardando aprovação") : QStringLiteral("em espera");
          },
          [&](const phase::Running&) { return eAtual ? QStringLiteral("executando") : QStringLiteral("em espera"); },
          [&](const phase::AwaitingReply& p) {
            // The current step names the agent whose reply is awaited.
            return eAtual ? QStringLiteral("esperando ") + qs(p.agentID) : QStringLiteral("em espera");
          },
          [&](const phase::Failed&) { return eAtual ? QStringLiteral("parado") : QStringLiteral("em espera"); },
          [&](const phase::Completed&) { return QStringLiteral("em espera"); },
          [&](const phase::Denied&) { return eAtual ? QStringLiteral("recusado") : QStringLiteral("cancelado"); },
      },
      fluxo.phase);
}

QVariantMap entregaDoPasso(const WorkflowStep& passo, std::size_t indice, const GuardedExcerpt& trecho,
                           const std::vector<std::string>& segredos, const Redactor& redactor) {
  QVariantMap entrega{
      {QStringLiteral("passo"), static_cast<int>(indice + 1)},
      {QStringLiteral("agente"), qs(title(passo.agent))},
      {QStringLiteral("capacidade"), qs(rawValue(passo.capability))},
      {QStringLiteral("capacidadeRotulo"), rotuloDe(passo.capability)},
  };
  // If no handoff can be planned, the map carries only the refusal message, with no risk or guard
  // fields.
  const auto plano = AgentHandoff::plan(trecho, passo.agent, passo.capability);
  if (!plano) {
    entrega.insert(QStringLiteral("recusa"), qs(plano.error().message()));
    return entrega;
  }
  // The guard checks the invocation against the raw secrets, while the command line shown below is
  // redacted separately.
  const auto guarda = InvocationGuard::validate(plano->invocation, segredos);
  entrega.insert(QStringLiteral("risco"), qs(rawValue(plano->risk)));
  entrega.insert(QStringLiteral("riscoRotulo"), rotuloDe(plano->risk));
  entrega.insert(QStringLiteral("linhaDeComando"), mostrar(plano->invocation.publicDescription(), redactor));
  entrega.insert(QStringLiteral("guardaPermite"), guarda.has_value());
  entrega.insert(QStringLiteral("guarda"),
                 guarda ? QStringLiteral("A guarda de invocação aceitaria esta linha.") : qs(guarda.error().message()));
  return entrega;
}

}  // namespace

PainelFluxo PainelFluxo::montar(const WorkflowRun* fluxo, const GuardedExcerpt* trecho,
                                const std::vector<std::string>& segredos, bool fluxoAnterior) {
  PainelFluxo painel;
  // A missing run gives a default panel with temFluxo false.
  if (!fluxo) return painel;
  const Redactor redactor{segredos};
  painel.temFluxo = true;
  painel.titulo = qs(fluxo->title);
  painel.trecho = mostrar(fluxo->input, redactor);
  // The destination line appears only when an excerpt is given.
  if (trecho) painel.destino = QStringLiteral("Emitido para ") + qs(label(trecho->destination())) + QStringLiteral(".");
  if (fluxoAnterior) {
    painel.aviso = QStringLiteral(
        "O último pedido não abriu um fluxo novo. Este é o fluxo anterior: é ele que "
        "“Aprovar passo” avança.");
  }

  const auto aguardando = passoAguardando(*fluxo);
  for (std::size_t i = 0; i < fluxo->steps.size(); ++i) {
    const WorkflowStep& passo = fluxo->steps[i];
    QVariantMap mapa{
        {QStringLiteral("numero"), static_cast<int>(i + 1)},
        {QStringLiteral("titulo"), qs(passo.title)},
        {QStringLiteral("agente"), qs(title(passo.agent))},
        {QStringLiteral("capacidade"), qs(rawValue(passo.capability))},
        {QStringLiteral("capacidadeRotulo"), rotuloDe(passo.capability)},
        {QStringLiteral("estado"), estadoDoPasso(*fluxo, i)},
        {QStringLiteral("aguardando"), aguardando == i},
        {QStringLiteral("prompt"), QString()},
        {QStringLiteral("saida"), i < fluxo->outputs.size() ? mostrar(fluxo->outputs[i], redactor) : QString()},
    };
    if (aguardando == i) {
      // Because the awaiting index equals the output count, the last output is the previous step's
      // output; for the first step it is empty.
      const std::string anterior = fluxo->outputs.empty() ? std::string() : fluxo->outputs.back();
      mapa.insert(QStringLiteral("prompt"), mostrar(WorkflowEngine::prompt(passo, fluxo->input, anterior), redactor));
    }
    painel.passos.append(mapa);
  }
  // The handoff preview needs both an awaiting step and an excerpt; otherwise entrega keeps its
  // default value.
  if (aguardando && trecho) {
    painel.entrega = entregaDoPasso(fluxo->steps[*aguardando], *aguardando, *trecho, segredos, redactor);
  }
  return painel;
}

}  // namespace kv
