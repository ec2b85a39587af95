#pragma once
// The run panel of the flow tool, as values the screen shows: the current run,
// the excerpt that crossed the privacy boundary, each step with its state and,
// for the step awaiting approval, the handoff that would carry it out. Built
// from the run at every change of it; never a second copy of the run's state.
// Every text passes the redactor and is cut to a bounded length, so the screen
// never receives a secret or an unbounded text.

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstddef>
#include <string>
#include <vector>

namespace kv {

struct WorkflowRun;
class GuardedExcerpt;

struct PainelFluxo {
  bool temFluxo = false;
  QString titulo;
  QString trecho;   // the run's input: the de-identified excerpt, never the raw text
  QString destino;  // where the excerpt was issued for
  QString aviso;    // set when the shown run is older than the last request
  // One map per step: numero, titulo, agente, capacidade, estado, aguardando,
  // prompt (the step awaiting approval) and saida (a completed step).
  QVariantList passos;
  // The step awaiting approval: passo, agente, capacidade, and either risco,
  // linhaDeComando, guarda and guardaPermite, or recusa. Empty when no step awaits.
  QVariantMap entrega;

  bool operator==(const PainelFluxo&) const = default;

  // User-perceived characters kept of each text before "…".
  static constexpr std::size_t limiteTexto = 1200;

  // `fluxoAnterior`: the last /fluxo request did not open a run, so the run
  // shown (and the one "Aprovar passo" advances) is an older one.
  static PainelFluxo montar(const WorkflowRun* fluxo, const GuardedExcerpt* trecho,
                            const std::vector<std::string>& segredos, bool fluxoAnterior);
};

}  // namespace kv
