/*
 * Runs an approved workflow step inside a sandbox and feeds its output to the interface. aprovar()
 * checks the step, the sandbox and the tool, then starts a runner on a worker thread. That thread
 * writes lines, notices, audit events and the final result into a shared, lock-guarded Ponte. On
 * the UI thread, a batch timer calls drenar(), which empties the Ponte, redacts what it took, and
 * appends lines to a capped ModeloLinhas. When the result arrives, drenar() finishes or fails the
 * step in FerramentaFluxo. A separate probe thread checks whether the sandbox can start and posts
 * its answer back through a queued call.
 */
#include "ExecucaoAgentes.hpp"

#include <QMimeData>
#include <mutex>

#include "AreaTransferencia.hpp"
#include "FerramentaFluxo.hpp"
#include "ProvedoresAgentes.hpp"
#include "kv/agents/agent_adapter.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/egress.hpp"
#include "kv/core/redactor.hpp"
#include "kv/sandbox/sandboxed_agent_runner.hpp"
#include "kv/sandbox/step_preparation.hpp"

namespace kv {

namespace {

// At most `limite` bytes, never ending inside a UTF-8 character.
std::string_view cortado(std::string_view texto, std::size_t limite) {
  // If the limit lands in the middle of a character, fim steps back over continuation bytes
  // (10xxxxxx) to the lead byte, so the cut falls before that character. An input made only of
  // continuation bytes comes out empty.
  if (texto.size() <= limite) return texto;
  std::size_t fim = limite;
  while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;
  return texto.substr(0, fim);
}

// Appends the item and then drops entries from the front until at most `limite` remain. Returns
// how many were dropped, so callers can add that to their discard count.
template <typename Lista>
int acrescentar(Lista& lista, QString item, int limite) {
  lista.push_back(std::move(item));
  int fora = 0;
  while (static_cast<int>(lista.size()) > limite) {
    lista.pop_front();
    ++fora;
  }
  return fora;
}

}  // namespace

// Only Qt::UserRole carries data. Other roles, and rows past the end, return an empty QVariant.
QVariant ModeloLinhas::data(const QModelIndex& indice, int papel) const {
  if (papel != Qt::UserRole || !indice.isValid() || indice.row() >= count()) return {};
  return linhas_[static_cast<std::size_t>(indice.row())];
}

// Returns the total rows lost: those trimmed from the batch plus old rows pushed out. Example with
// limite_ 5, count 4 and a batch of 7: the batch is cut to its last 5 (fora 2), rows 4…8 are
// inserted, then rows 0…3 are removed, so it returns 6.
int ModeloLinhas::acrescentar(std::vector<QString> novas) {
  if (novas.empty()) return 0;
  int fora = 0;
  // Of a batch longer than the limit only its end is ever shown.
  if (static_cast<int>(novas.size()) > limite_) {
    fora = static_cast<int>(novas.size()) - limite_;
    novas.erase(novas.begin(), novas.begin() + fora);
  }
  const int primeira = count();
  // Rows are inserted before the excess is removed, so views always see a valid sequence of insert
  // and remove notifications.
  beginInsertRows({}, primeira, primeira + static_cast<int>(novas.size()) - 1);
  for (auto& linha : novas) linhas_.push_back(std::move(linha));
  endInsertRows();
  const int excesso = count() - limite_;
  if (excesso > 0) {
    beginRemoveRows({}, 0, excesso - 1);
    linhas_.erase(linhas_.begin(), linhas_.begin() + excesso);
    endRemoveRows();
    fora += excesso;
  }
  emit countChanged();
  return fora;
}

void ModeloLinhas::limpar() {
  // An empty model is left alone, so no reset or countChanged reaches the views.
  if (linhas_.empty()) return;
  beginResetModel();
  linhas_.clear();
  endResetModel();
  emit countChanged();
}

// What the run's thread hands to the UI thread; the batch timer takes it all
// at once. Bounded whatever the tool prints: the oldest lines give way.
struct ExecucaoAgentes::Ponte {
  std::mutex trava;
  std::deque<std::string> linhas;
  // Lines lost to the cap since the last drain. drenar() swaps this with zero and adds it to its
  // own total.
  int descartadas = 0;
  std::vector<std::string> avisos;
  std::vector<sandbox::AgentRunEvent> eventos;
  // Set once, by the run's thread, when it finishes. drenar() takes this as the sign to wrap up.
  std::optional<std::expected<sandbox::SandboxedRun, AgentDispatchError>> fim;

  void linha(std::string_view texto) {
    std::lock_guard guarda(trava);
    linhas.emplace_back(cortado(texto, static_cast<std::size_t>(limiteLinha)));
    if (linhas.size() > static_cast<std::size_t>(limiteLinhas)) {
      linhas.pop_front();
      ++descartadas;
    }
  }
  void aviso(const std::string& texto) {
    std::lock_guard guarda(trava);
    // Notices beyond limiteAvisos are dropped, so the first ones are kept. Lines are the opposite:
    // the newest are kept.
    if (avisos.size() < static_cast<std::size_t>(limiteAvisos)) avisos.emplace_back(cortado(texto, limiteLinha));
  }
  void evento(const sandbox::AgentRunEvent& e) {
    std::lock_guard guarda(trava);
    eventos.push_back(e);
  }
  void concluir(std::expected<sandbox::SandboxedRun, AgentDispatchError> resultado) {
    std::lock_guard guarda(trava);
    fim = std::move(resultado);
  }
};

ExecucaoAgentes::ExecucaoAgentes(FerramentaFluxo* fluxo, ProvedoresAgentes* provedores, Registro registrar,
                                 Segredos segredos, QObject* parent)
    : QObject(parent),
      fluxo_(fluxo),
      provedores_(provedores),
      registrar_(std::move(registrar)),
      segredos_(std::move(segredos)),
      linhas_(new ModeloLinhas(limiteLinhas, this)),
      ponte_(std::make_shared<Ponte>()) {
  // Output is moved across in batches every intervaloMs, not one line at a time.
  lote_.setInterval(intervaloMs);
  connect(&lote_, &QTimer::timeout, this, &ExecucaoAgentes::drenar);
  // Registers aprovar() as the workflow's real approval handler. The destructor removes it again,
  // so the workflow never calls back into a destroyed object.
  fluxo_->setAprovacaoReal([this] { return aprovar(); });
  connect(fluxo_, &FerramentaFluxo::painelChanged, this, &ExecucaoAgentes::atualizarCartao);
  connect(fluxo_, &FerramentaFluxo::faseChanged, this, &ExecucaoAgentes::atualizarCartao);
  connect(provedores_, &ProvedoresAgentes::mudou, this, &ExecucaoAgentes::atualizarCartao);
}

ExecucaoAgentes::~ExecucaoAgentes() {
  if (fluxo_) fluxo_->setAprovacaoReal({});
  // Cancelling first means the join below waits on a run that has already been told to stop.
  if (executor_) executor_->cancel();
  if (trabalho_.joinable()) trabalho_.join();
  if (sonda_.joinable()) sonda_.join();
}

void ExecucaoAgentes::configurar(Configuracao configuracao) { configuracao_ = std::move(configuracao); }

void ExecucaoAgentes::usarAreaTransferencia(std::shared_ptr<AreaTransferencia> area) { area_ = std::move(area); }

void ExecucaoAgentes::setAtiva(bool valor) {
  if (ativa_ == valor) return;
  ativa_ = valor;
  emit ativaChanged();
  atualizarCartao();
  // Looked at again each time it is turned on: a tool may have been
  // installed since the screen was first shown.
  if (ativa_) verificarAmbiente();
}

void ExecucaoAgentes::verificarAmbiente() {
  QVariantList ferramentas;
  for (const auto& ferramenta : sandbox::installedTools(configuracao_.caminhoBusca)) {
    ferramentas.append(QVariantMap{{"agente", qs(rawValue(ferramenta.agent))},
                                   {"titulo", qs(title(ferramenta.agent))},
                                   {"executavel", qs(AgentAdapter::executable(ferramenta.agent))},
                                   {"instalada", ferramenta.path.has_value()},
                                   {"caminho", ferramenta.path ? qs(*ferramenta.path) : QString()}});
  }
  // The tool list is replaced before any ambienteChanged, so each branch below publishes it.
  ferramentas_ = std::move(ferramentas);
  if (auto motivo = sandbox::unavailability(configuracao_.ajustes)) {
    // When a reason is already known without probing, any earlier probe is waited for first. That
    // keeps it from posting an older answer after this one.
    if (sonda_.joinable()) sonda_.join();
    receberSonda(std::move(motivo));
    return;
  }
  emit ambienteChanged();
  // Starting a sandbox takes a moment: tried off the UI thread, answered on it.
  if (sonda_.joinable()) sonda_.join();
  // Settings are captured by value, so the thread does not read configuracao_ while the UI thread
  // may change it.
  sonda_ = std::jthread([this, ajustes = configuracao_.ajustes] {
    auto motivo = sandbox::probe(ajustes);
    QMetaObject::invokeMethod(
        this, [this, motivo = std::move(motivo)] { receberSonda(motivo); }, Qt::QueuedConnection);
  });
}

void ExecucaoAgentes::receberSonda(std::optional<std::string> motivo) {
  // An empty sandbox_ means the probe found no obstacle. verificado_ tells that apart from "not
  // yet checked".
  sandbox_ = motivo ? qs(*motivo) : QString();
  verificado_ = true;
  emit ambienteChanged();
}

void ExecucaoAgentes::escolherPasta(const QUrl& pasta) {
  // A URL that is not a local file clears the folder rather than keeping the previous one.
  setPasta(pasta.isLocalFile() ? pasta.toLocalFile() : QString());
}

void ExecucaoAgentes::setPasta(const QString& valor) {
  if (pasta_ == valor) return;
  pasta_ = valor;
  emit pastaChanged();
  atualizarCartao();
}

bool ExecucaoAgentes::podeRetomar() const {
  const auto& fluxo = fluxo_->fluxo();
  // Only a step that ended in phase::Failed can be retried, and only while no run is in progress.
  return ativa_ && !executando_ && fluxo && std::holds_alternative<phase::Failed>(fluxo->phase);
}

void ExecucaoAgentes::atualizarCartao() {
  QVariantMap novo;
  const auto& fluxo = fluxo_->fluxo();
  const auto* aguardando = fluxo ? std::get_if<phase::AwaitingApproval>(&fluxo->phase) : nullptr;
  // The card is filled only when the step index is in range. Otherwise it is an empty map, which
  // hides the card.
  if (ativa_ && aguardando && aguardando->index >= 0 &&
      static_cast<std::size_t>(aguardando->index) < fluxo->steps.size()) {
    const AgentID agente = fluxo->steps[static_cast<std::size_t>(aguardando->index)].agent;
    QStringList hosts;
    for (const auto& host : sandbox::allowedEndpoints(agente, provedores_->hostsExtras(agente)))
      hosts.append(qs(sandbox::text(host)));
    // "passo" is 1-based, so index 0 shows as step 1.
    novo = {{"passo", aguardando->index + 1},
            {"agente", qs(title(agente))},
            {"pasta", pasta_.isEmpty() ? QStringLiteral("nenhuma: a cópia de trabalho começa vazia") : pasta_},
            {"destino", qs(label(sandbox::destinationFor(agente)))},
            {"hosts", hosts}};
  }
  // Sent with every change of the run as well: "Tentar de novo" follows it.
  cartao_ = std::move(novo);
  emit cartaoChanged();
}

void ExecucaoAgentes::setExecutando(bool valor) {
  if (executando_ == valor) return;
  executando_ = valor;
  emit executandoChanged();
}

void ExecucaoAgentes::limparSaida() {
  linhas_->limpar();
  descartadas_ = 0;
  const bool tinhaAvisos = !avisos_.empty();
  avisos_.clear();
  arquivos_.clear();
  diff_.clear();
  emit linhasChanged();
  if (tinhaAvisos) emit avisosChanged();
  emit resultadoChanged();
}

void ExecucaoAgentes::recusar(const std::string& mensagem) {
  // The redactor is built from the current secrets, so text is scrubbed before it reaches the
  // workflow's state or its reply.
  const Redactor redator{segredos_()};
  const std::string texto = redator.scrub(mensagem);
  fluxo_->falharPasso(texto);
  fluxo_->responder({qs(texto), TipoResposta::recusa});
  atualizarCartao();
}

bool ExecucaoAgentes::aprovar() {
  // false means "not handled here": the page is inactive or there is no workflow. Every other path
  // returns true, including refusals.
  if (!ativa_) return false;
  const auto& fluxo = fluxo_->fluxo();
  if (!fluxo) return false;
  if (executando_) {
    // A second approval during a run is answered with a notice and does not start anything.
    fluxo_->responder({qs(sandbox::busyMessage), TipoResposta::atencao});
    return true;
  }
  const auto* aguardando = std::get_if<phase::AwaitingApproval>(&fluxo->phase);
  // The 1-based step number for the messages; 0 if the workflow is not awaiting approval.
  const std::size_t numero = aguardando ? static_cast<std::size_t>(aguardando->index) + 1 : 0;
  // The run was opened only with the consent box ticked: that is the consent.
  const AgentConsent consentimento{true, std::string(AgentConsent::requiredStatement)};
  // The checks run in order: the step is prepared, then the sandbox must be usable, then the tool
  // must resolve on the search path. The first failure goes through recusar() and nothing is
  // started.
  auto preparado = sandbox::prepareStep(*fluxo, consentimento);
  if (!preparado) {
    recusar(preparado.error());
    return true;
  }
  // Nothing starts where the sandbox cannot, or without the tool; never unconfined.
  if (auto motivo = sandbox::unavailability(configuracao_.ajustes)) {
    recusar(*motivo);
    return true;
  }
  if (auto ferramenta = sandbox::resolveTool(preparado->invocation.executable, configuracao_.caminhoBusca);
      !ferramenta) {
    recusar(ferramenta.error());
    return true;
  }

  const AgentID agente = preparado->call.agent;
  limparSaida();
  // A fresh Ponte per run, so drenar() reads only this run. The callbacks below hold their own
  // shared_ptr, which keeps the Ponte alive on the worker thread.
  ponte_ = std::make_shared<Ponte>();
  numeroPasso_ = numero;
  agentePasso_ = qs(title(agente));
  fluxo_->marcarExecutando();
  registrar_("fluxo.aprovar", preparado->stepID);

  sandbox::SandboxedAgentRunner::Options opcoes;
  opcoes.settings = configuracao_.ajustes;
  if (!pasta_.isEmpty()) opcoes.projectFolder = utf8(pasta_);
  opcoes.extraEndpoints = provedores_->hostsExtras(agente);
  opcoes.providerKey = provedores_->chave(agente);
  opcoes.stepID = preparado->stepID;
  opcoes.timeoutSeconds = configuracao_.limiteSegundos;
  opcoes.searchPath = configuracao_.caminhoBusca;
  const std::shared_ptr<Ponte> ponte = ponte_;
  opcoes.outputLine = [ponte](std::string_view linha) { ponte->linha(linha); };
  opcoes.errorLine = [ponte](std::string_view linha) { ponte->linha(linha); };
  opcoes.notice = [ponte](const std::string& aviso) { ponte->aviso(aviso); };
  opcoes.audit = [ponte](const sandbox::AgentRunEvent& evento) { ponte->evento(evento); };
  executor_ = std::make_unique<sandbox::SandboxedAgentRunner>(std::move(opcoes));
  // The answer and the diff can be as long as the tool's output: they are
  // redacted here, on the run's thread, never on the UI thread.
  trabalho_ = std::jthread(
      [ponte, executor = executor_.get(), chamada = std::move(preparado->call), redator = Redactor{segredos_()}] {
        auto resultado = executor->run(chamada);
        if (resultado) {
          std::string& resposta = resultado->reply.text;
          // Example: a reply longer than limiteResposta bytes is cut at a character boundary,
          // "\n…" is appended, and only then is it scrubbed.
          if (resposta.size() > limiteResposta) resposta = std::string(cortado(resposta, limiteResposta)) + "\n…";
          resposta = redator.scrub(resposta);
          resultado->diff = redator.scrub(resultado->diff);
          for (auto& arquivo : resultado->files) arquivo.path = redator.scrub(arquivo.path);
        }
        ponte->concluir(std::move(resultado));
      });
  setExecutando(true);
  lote_.start();
  atualizarCartao();
  fluxo_->responder(
      {QStringLiteral("Passo %1 iniciado no sandbox de %2.").arg(numero).arg(agentePasso_), TipoResposta::sucesso});
  return true;
}

void ExecucaoAgentes::drenar() {
  std::deque<std::string> linhas;
  int descartadas = 0;
  std::vector<std::string> avisos;
  std::vector<sandbox::AgentRunEvent> eventos;
  std::optional<std::expected<sandbox::SandboxedRun, AgentDispatchError>> fim;
  {
    // Everything is taken by swapping under the lock, so the run's thread is held up only for
    // these swaps. Redaction happens after the lock is released.
    std::lock_guard guarda(ponte_->trava);
    linhas.swap(ponte_->linhas);
    std::swap(descartadas, ponte_->descartadas);
    avisos.swap(ponte_->avisos);
    eventos.swap(ponte_->eventos);
    fim.swap(ponte_->fim);
  }
  const Redactor redator{segredos_()};
  if (!linhas.empty() || descartadas > 0 || !avisos.empty()) {
    // Two kinds of loss add up: lines the Ponte dropped, plus rows the model pushed out on append.
    descartadas_ += descartadas;
    std::vector<QString> novas;
    novas.reserve(linhas.size());
    for (const auto& linha : linhas) novas.push_back(qs(redator.scrub(linha)));
    descartadas_ += linhas_->acrescentar(std::move(novas));
    for (const auto& aviso : avisos) acrescentar(avisos_, qs(redator.scrub(aviso)), limiteAvisos);
    emit linhasChanged();
    if (!avisos.empty()) emit avisosChanged();
  }
  for (const auto& evento : eventos) registrar_(evento.action, redator.scrub(evento.subject));
  // No result yet: the timer keeps running and drains again on its next tick.
  if (!fim) return;

  lote_.stop();
  // The run has handed over its result: its thread is ending.
  if (trabalho_.joinable()) trabalho_.join();
  executor_.reset();
  // The run moves on first, so that whoever hears that it stopped sees where.
  if (*fim) {
    sandbox::SandboxedRun& feito = **fim;
    QVariantList arquivos;
    for (const auto& arquivo : feito.files) {
      arquivos.append(
          QVariantMap{{"caminho", qs(arquivo.path)}, {"mudanca", qs(arquivo.change)}, {"binario", arquivo.binary}});
    }
    arquivos_ = std::move(arquivos);
    diff_ = qs(feito.diff);
    fluxo_->concluirPasso(std::move(feito.reply.text));
    fluxo_->responder({QStringLiteral("Passo %1 concluído no sandbox de %2.").arg(numeroPasso_).arg(agentePasso_),
                       TipoResposta::sucesso});
  } else {
    // The error is scrubbed before it is compared with sandbox::cancelledMessage. A cancelled run
    // is shown as a refusal, and any other failure as an error.
    const std::string mensagem = redator.scrub(fim->error().message());
    fluxo_->falharPasso(mensagem);
    fluxo_->responder(
        {qs(mensagem), mensagem == sandbox::cancelledMessage ? TipoResposta::recusa : TipoResposta::erro});
  }
  setExecutando(false);
  emit resultadoChanged();
  atualizarCartao();
}

QString ExecucaoAgentes::diffVisivel() const {
  // The cut counts QString units, not bytes, and "\n…" marks that the diff goes on. The full diff_
  // is still what copiarDiff() copies.
  if (diff_.size() <= limiteDiffVisivel) return diff_;
  return diff_.left(limiteDiffVisivel) + QStringLiteral("\n…");
}

void ExecucaoAgentes::cancelarPasso() {
  // Does nothing when no run exists. Otherwise the run ends through the normal drenar() path with
  // the runner's error.
  if (executor_) executor_->cancel();
}

bool ExecucaoAgentes::retomar() {
  if (!ativa_) return false;
  if (!podeRetomar()) {
    fluxo_->responder({QStringLiteral("Não há passo parado para retomar."), TipoResposta::neutro});
    return true;
  }
  // After resuming, the step is expected to await approval again. If it is not, the message says
  // step 0.
  fluxo_->retomar();
  const auto* aguardando = std::get_if<phase::AwaitingApproval>(&fluxo_->fluxo()->phase);
  const int numero = aguardando ? aguardando->index + 1 : 0;
  fluxo_->responder({QStringLiteral("Fluxo retomado. Aprove o passo %1 para executá-lo de novo.").arg(numero),
                     TipoResposta::sucesso});
  atualizarCartao();
  return true;
}

void ExecucaoAgentes::copiarDiff() {
  Resposta nova;
  // An empty diff takes priority, so it is reported even when no clipboard is set.
  if (diff_.isEmpty()) {
    nova = {QStringLiteral("Não há diff para copiar."), TipoResposta::neutro};
  } else if (!area_) {
    nova = {QStringLiteral("Área de transferência indisponível. Nada foi copiado."), TipoResposta::erro};
  } else {
    auto dados = std::make_unique<QMimeData>();
    dados->setText(diff_);
    area_->colocar(std::move(dados));
    nova = {QStringLiteral("Diff copiado para a área de transferência."), TipoResposta::sucesso};
  }
  // copiaChanged is emitted only when trocar() returns true, so repeating the same message does
  // not signal again.
  if (trocar(copia_, std::move(nova))) emit copiaChanged();
}

}  // namespace kv
