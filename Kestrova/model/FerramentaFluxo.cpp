/*
 * Drives the agent workflow panel. abrir needs explicit consent, issues a guarded excerpt for the
 * local provider, and then either starts a WorkflowRun or puts the refused text and its findings
 * in the editor. Each step transition replaces the run through WorkflowEngine, then rebuilds the
 * panel and the phase label. Estado keeps the run and its excerpt, the findings with the exact
 * text they were found in, and a snapshot that lets a marker replacement be undone. Marks show
 * only while the editor text equals that analysed text. aprovarPasso hands the step to
 * aprovacaoReal_ when that hook takes it, and otherwise writes a local draft.
 */
#include "FerramentaFluxo.hpp"

#include <algorithm>

#include "kv/agents/workflow.hpp"
#include "kv/agents/workflow_catalog.hpp"
#include "kv/agents/workflow_engine.hpp"
#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/egress.hpp"
#include "kv/clinical-guards/excerpt_findings.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/core/text.hpp"

namespace kv {

namespace {

// Grapheme clusters of the prompt quoted in a local draft.
constexpr std::size_t kLimiteRascunho = 80;

// Converts the panel's rows into maps for ModeloLista; a row that is not a map becomes an empty
// map.
QList<QVariantMap> linhas(const QVariantList& passos) {
  QList<QVariantMap> saida;
  saida.reserve(passos.size());
  for (const QVariant& passo : passos) saida.append(passo.toMap());
  return saida;
}

// A byte offset of the UTF-8 text as a position of the same text in UTF-16,
// where the editor counts (an accent is 2 bytes and 1 unit, an emoji 4 and 2).
qsizetype posicaoUtf16(std::string_view texto, std::size_t byte) {
  // Clamped, so an offset past the end counts the whole text. In "éa", byte 3 is the end and gives
  // 2 UTF-16 units.
  const std::size_t fim = std::min(byte, texto.size());
  return QString::fromUtf8(texto.data(), static_cast<qsizetype>(fim)).size();
}

// Spans are given in UTF-16 so the editor highlights the same characters that the issuer flagged
// by byte.
QList<QVariantMap> linhasDeAchados(std::string_view analisado, const std::vector<ExcerptFinding>& achados) {
  QList<QVariantMap> saida;
  saida.reserve(static_cast<qsizetype>(achados.size()));
  for (const ExcerptFinding& achado : achados) {
    saida.append({{"rotulo", qs(achado.label)},
                  {"tipo", qs(std::string(kindLabel(achado.kind)))},
                  {"marcador", qs(achado.marker)},
                  {"inicio", posicaoUtf16(analisado, achado.begin)},
                  {"fim", posicaoUtf16(analisado, achado.end)}});
  }
  return saida;
}

}  // namespace

struct FerramentaFluxo::Estado {
  std::optional<WorkflowRun> fluxo;
  // The excerpt the current run was opened with; it says which agent it may go to.
  std::optional<GuardedExcerpt> trecho;
  // The text the findings were found in, exactly as issued, and the findings.
  std::string analisado;
  std::vector<ExcerptFinding> achados;
  // What the replacement by markers replaced, for "Desfazer".
  QString textoAntesDaTroca;
  std::string analisadoAntesDaTroca;
  std::vector<ExcerptFinding> achadosAntesDaTroca;
};

// The role names here must match the keys that linhasDeAchados and the panel rows produce, or the
// views read empty values.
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
          this)),
      achados_(new ModeloLista({"rotulo", "tipo", "marcador", "inicio", "fim"}, this)) {}

FerramentaFluxo::~FerramentaFluxo() = default;

const std::optional<WorkflowRun>& FerramentaFluxo::fluxo() const { return estado_->fluxo; }

void FerramentaFluxo::responder(Resposta resposta) {
  if (trocar(transcricao_, std::move(resposta))) emit transcricaoChanged();
}

// Dereferences the run, so it may only be called once a run exists; every caller checks for one or
// has just set it.
void FerramentaFluxo::mostrarFase() {
  const QString fase = qs(rotulo(estado_->fluxo->phase));
  if (fase == fase_) return;
  fase_ = fase;
  emit faseChanged();
}

// A refused open keeps the previous run on the panel and flags it as the earlier run; with no run
// there is nothing to flag.
void FerramentaFluxo::marcarComoAnterior() {
  if (!estado_->fluxo) return;
  fluxoAnterior_ = true;
  atualizarPainel();
}

// Consent is checked before the catalogue. An unknown definition returns without any reply.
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
  // Built only after the checkbox, carrying the library's required statement word for word.
  const AgentConsent consentido{true, std::string(AgentConsent::requiredStatement)};
  auto explicado =
      ExcerptIssuer::issueExplained(texto, consentido, EgressDestination{destination::LocalProvider{"cursor"}}, true);
  const auto& trecho = explicado.result;
  // Any attempt that passes the catalogue check drops an earlier undo snapshot.
  setPodeDesfazer(false);
  if (!trecho) {
    // The refused text goes to the editor with what refused it, for the
    // physician to mend there; the reply says nothing of either.
    if (!explicado.findings.empty()) {
      definicaoDoTexto_ = definicao->id;
      setTexto(qs(texto));
    }
    guardarAchados(texto, std::move(explicado.findings));
    responder(
        {QStringLiteral("O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento."),
         TipoResposta::recusa});
    marcarComoAnterior();
    return;
  }
  guardarAchados({}, {});
  // The run starts on the excerpt's text, never on the raw text passed in.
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
  // The count of outputs is the index of the next step. With 3 steps and 1 output, step index 1 is
  // next, and the reply says "Passo 2".
  const bool aguardando = fluxo && std::holds_alternative<phase::AwaitingApproval>(fluxo->phase) &&
                          fluxo->outputs.size() < fluxo->steps.size();
  if (!aguardando) {
    responder({QStringLiteral("Não há passo aguardando aprovação."), TipoResposta::neutro});
    return;
  }
  // When the hook returns false, or none is set, the local draft below runs instead.
  if (aprovacaoReal_ && aprovacaoReal_()) return;
  // Marked running on a copy and completed at once, so the stored run goes straight from awaiting
  // to the next phase. The step is copied before the move.
  WorkflowRun executando = WorkflowEngine::markRunning(*fluxo);
  const std::size_t n = fluxo->outputs.size();
  const WorkflowStep passo = fluxo->steps[n];
  // The previous output feeds the next prompt; the first step receives an empty string.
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

// Used by the real run. It and the completion, failure and resume below each do nothing while no
// run exists.
void FerramentaFluxo::marcarExecutando() {
  if (!estado_->fluxo) return;
  estado_->fluxo = WorkflowEngine::markRunning(*estado_->fluxo);
  atualizarPainel();
  mostrarFase();
}

void FerramentaFluxo::concluirPasso(std::string saida) {
  if (!estado_->fluxo) return;
  estado_->fluxo = WorkflowEngine::completeStep(*estado_->fluxo, std::move(saida));
  atualizarPainel();
  mostrarFase();
}

void FerramentaFluxo::falharPasso(std::string mensagem) {
  if (!estado_->fluxo) return;
  estado_->fluxo = WorkflowEngine::fail(*estado_->fluxo, std::move(mensagem));
  atualizarPainel();
  mostrarFase();
}

// Resumes only from Failed. Its return value lets the caller report that there was nothing to
// resume.
bool FerramentaFluxo::retomar() {
  if (!estado_->fluxo || !std::holds_alternative<phase::Failed>(estado_->fluxo->phase)) return false;
  estado_->fluxo = WorkflowEngine::resume(*estado_->fluxo);
  atualizarPainel();
  mostrarFase();
  return true;
}

// Denies whatever phase the run is in; no waiting step is required.
void FerramentaFluxo::recusarPasso() {
  if (!estado_->fluxo) return;
  estado_->fluxo = WorkflowEngine::deny(*estado_->fluxo);
  atualizarPainel();
  mostrarFase();
  responder({QStringLiteral("Passo recusado. Nada foi executado."), TipoResposta::recusa});
}

void FerramentaFluxo::setTexto(const QString& valor) {
  if (texto_ == valor) return;
  // Marks depend on the text equalling the analysed text, so one edited character can make them
  // vanish. The signal fires only when marks appear or vanish.
  const bool marcava = !marcas().isEmpty();
  texto_ = valor;
  emit textoChanged();
  if (marcava != !marcas().isEmpty()) emit marcasChanged();
}

QVariantList FerramentaFluxo::marcas() const {
  QVariantList saida;
  // A byte-exact comparison after conversion to UTF-8; any difference hides every mark.
  if (estado_->achados.empty() || utf8(texto_) != estado_->analisado) return saida;
  for (const QVariantMap& linha : achados_->linhas())
    saida.append(QVariantMap{{"inicio", linha.value("inicio")}, {"fim", linha.value("fim")}});
  return saida;
}

void FerramentaFluxo::guardarAchados(std::string analisado, std::vector<ExcerptFinding> achados) {
  // Empty findings also clear the analysed text, so marks() cannot match a stale text. An
  // unchanged pair returns without a signal.
  if (achados.empty()) analisado.clear();
  if (analisado == estado_->analisado && achados == estado_->achados) return;
  achados_->trocar(linhasDeAchados(analisado, achados));
  estado_->analisado = std::move(analisado);
  estado_->achados = std::move(achados);
  emit marcasChanged();
}

void FerramentaFluxo::setPodeDesfazer(bool valor) {
  if (podeDesfazer_ == valor) return;
  podeDesfazer_ = valor;
  // Turning undo off discards the snapshot, so a later undo cannot restore an old text.
  if (!valor) {
    estado_->textoAntesDaTroca.clear();
    estado_->analisadoAntesDaTroca.clear();
    estado_->achadosAntesDaTroca.clear();
  }
  emit podeDesfazerChanged();
}

void FerramentaFluxo::trocarAchadosPorMarcadores() {
  // Only over the text the findings were found in: after an edit their spans no longer hold.
  if (marcas().isEmpty()) return;
  // The snapshot is taken first. Findings are then cleared before setTexto, so the replaced text
  // shows no marks.
  MarkerRemedy troca = replaceFindingsWithMarkers(estado_->analisado, estado_->achados);
  estado_->textoAntesDaTroca = texto_;
  estado_->analisadoAntesDaTroca = estado_->analisado;
  estado_->achadosAntesDaTroca = estado_->achados;
  guardarAchados({}, {});
  setTexto(qs(troca.text));
  setPodeDesfazer(true);
}

void FerramentaFluxo::desfazerTroca() {
  if (!podeDesfazer_) return;
  const QString antes = estado_->textoAntesDaTroca;
  // Findings come back before the text, so setTexto finds the text equal to the restored analysed
  // text. The copy in antes survives setPodeDesfazer clearing the snapshot.
  guardarAchados(std::move(estado_->analisadoAntesDaTroca), std::move(estado_->achadosAntesDaTroca));
  setTexto(antes);
  // The text came back as it was: its marks come back with it (setTexto tells).
  setPodeDesfazer(false);
}

void FerramentaFluxo::atualizarPainel() {
  const auto& fluxo = estado_->fluxo;
  const auto& trecho = estado_->trecho;
  // Rebuilt whole on each call, asking segredos_ afresh. An equal panel changes neither the list
  // nor the signal.
  PainelFluxo novo =
      PainelFluxo::montar(fluxo ? &*fluxo : nullptr, trecho ? &*trecho : nullptr, segredos_(), fluxoAnterior_);
  if (novo == painel_) return;
  painel_ = std::move(novo);
  passos_->trocar(linhas(painel_.passos));
  emit painelChanged();
}

}  // namespace kv
