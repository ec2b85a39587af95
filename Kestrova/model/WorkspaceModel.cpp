/*
 * Owns the workspace's five tools along with the audit panel, the provider keys and the agent
 * runner, and joins them into one QML-facing model. The constructor hands each tool the same
 * `registro` callback, which appends an event to the shared audit log and refreshes the audit
 * panel with every known secret. It also re-emits each tool's change signal under the workspace's
 * own signal. enviarComando routes the command field through CommandRouter and dispatches each
 * action kind to the tool that handles it. A request pulled from the remote tool is stored in
 * pedidoPuxado_ and counts only while the command field still holds exactly that text.
 */
#include "WorkspaceModel.hpp"

#include <QTimer>
#include <chrono>

#include "kv/agents/command_router.hpp"
#include "kv/core/overloaded.hpp"
#include "kv/core/secret_store.hpp"
#include "kv/core/uuid.hpp"

namespace kv {

namespace {

// The project name written into every audit event.
constexpr const char* kProjeto = "kestrova";

}  // namespace

// Each tool's label, which is also the value that the `modulo` property takes and returns.
QString WorkspaceModel::valor(Modulo modulo) {
  switch (modulo) {
    case Modulo::clinico: return QStringLiteral("Clínico");
    case Modulo::fluxo: return QStringLiteral("Fluxo");
    case Modulo::studio: return QStringLiteral("Studio");
    case Modulo::navegador: return QStringLiteral("Navegador");
    case Modulo::remoto: return QStringLiteral("Remoto");
  }
  // Reached only for a value outside the five enumerators.
  return {};
}

// The match is exact, so "clínico" or "Fluxo " gives nullopt, and setModulo then does nothing.
std::optional<WorkspaceModel::Modulo> WorkspaceModel::moduloDe(const QString& valorTexto) {
  for (Modulo modulo : {Modulo::clinico, Modulo::fluxo, Modulo::studio, Modulo::navegador, Modulo::remoto}) {
    if (valor(modulo) == valorTexto) return modulo;
  }
  return std::nullopt;
}

// Delegates twice: a fresh in-memory store holds the remote token, and the system keyring holds
// provider keys.
WorkspaceModel::WorkspaceModel(QObject* parent) : WorkspaceModel(std::make_shared<MemorySecretStore>(), parent) {}

WorkspaceModel::WorkspaceModel(std::shared_ptr<MemorySecretStore> segredos, QObject* parent)
    : WorkspaceModel(std::move(segredos), std::make_shared<KeychainSecretStore>(ProvedoresAgentes::servicoChaveiro),
                     parent) {}

WorkspaceModel::WorkspaceModel(std::shared_ptr<MemorySecretStore> segredos, std::shared_ptr<SecretStoring> chaveiro,
                               QObject* parent)
    : QObject(parent), comando_(QStringLiteral("/fluxo planejar ajustar o shell macOS")) {
  // Shared by every tool. Each call reaches painelAuditoria_, remoto_ and provedores_, so the
  // audit panel is made first and those two come next.
  const Registro registro = [this](const std::string& action, const std::string& subject) {
    registrar(action, subject);
  };
  painelAuditoria_ = new PainelAuditoria(this);
  provedores_ = new ProvedoresAgentes(std::move(chaveiro), registro, this);
  remoto_ = new FerramentaRemota(std::move(segredos), registro, this);
  clinico_ = new FerramentaClinica(registro, this);
  fluxo_ = new FerramentaFluxo(
      registro, [this] { return segredosConhecidos(); }, this);
  studio_ = new FerramentaStudio(registro, this);
  navegador_ = new FerramentaNavegador(registro, this);
  // Built last, since it needs the flow tool and the provider keys that already exist.
  execucao_ = new ExecucaoAgentes(
      fluxo_, provedores_, registro, [this] { return segredosConhecidos(); }, this);

  // Each tool tells its own change; the owner tells it again under the
  // workspace's own name, so that nothing that listened to it before misses it.
  connect(clinico_, &FerramentaClinica::pesoChanged, this, &WorkspaceModel::pesoChanged);
  connect(clinico_, &FerramentaClinica::dosePorKgChanged, this, &WorkspaceModel::dosePorKgChanged);
  connect(clinico_, &FerramentaClinica::doseMaximaChanged, this, &WorkspaceModel::doseMaximaChanged);
  connect(clinico_, &FerramentaClinica::resultadoDoseChanged, this, &WorkspaceModel::resultadoDoseChanged);
  connect(clinico_, &FerramentaClinica::notaChanged, this, &WorkspaceModel::notaChanged);
  connect(clinico_, &FerramentaClinica::auditoriaNotaChanged, this, &WorkspaceModel::auditoriaNotaChanged);
  connect(clinico_, &FerramentaClinica::textoBrutoChanged, this, &WorkspaceModel::textoBrutoChanged);
  connect(clinico_, &FerramentaClinica::textoLimpoChanged, this, &WorkspaceModel::textoLimpoChanged);
  connect(clinico_, &FerramentaClinica::mvMensagemChanged, this, &WorkspaceModel::mvMensagemChanged);
  connect(fluxo_, &FerramentaFluxo::transcricaoChanged, this, &WorkspaceModel::transcricaoChanged);
  connect(fluxo_, &FerramentaFluxo::faseChanged, this, &WorkspaceModel::faseChanged);
  connect(fluxo_, &FerramentaFluxo::painelChanged, this, &WorkspaceModel::painelChanged);
  connect(studio_, &FerramentaStudio::briefingChanged, this, &WorkspaceModel::briefingChanged);
  connect(studio_, &FerramentaStudio::studioChanged, this, &WorkspaceModel::studioChanged);
  connect(navegador_, &FerramentaNavegador::enderecoChanged, this, &WorkspaceModel::enderecoChanged);
  connect(navegador_, &FerramentaNavegador::navegacaoChanged, this, &WorkspaceModel::navegacaoChanged);
  connect(remoto_, &FerramentaRemota::remotoChanged, this, &WorkspaceModel::remotoChanged);
  connect(remoto_, &FerramentaRemota::aprovarRemotoChanged, this, &WorkspaceModel::aprovarRemotoChanged);
  // The token came or went: the run panel hides it (or no longer needs to).
  connect(remoto_, &FerramentaRemota::segredosMudaram, fluxo_, &FerramentaFluxo::atualizarPainel);
  // A request pulled from the remote goes into the command field through receberPedido.
  connect(remoto_, &FerramentaRemota::pedidoPuxado, this, &WorkspaceModel::receberPedido);
  connect(provedores_, &ProvedoresAgentes::segredosMudaram, fluxo_, &FerramentaFluxo::atualizarPainel);
  // The audit panel's text is filtered again with the new secret list, so a key that was just
  // added is hidden in entries it already shows.
  connect(provedores_, &ProvedoresAgentes::segredosMudaram, this,
          [this] { painelAuditoria_->atualizar(auditoria_, segredosConhecidos()); });
  // Keys remembered in the keyring are read once the event loop runs, off
  // the UI thread: a slow or absent Secret Service never holds the window.
  QTimer::singleShot(0, provedores_, &ProvedoresAgentes::carregar);
}

WorkspaceModel::~WorkspaceModel() {
  // First, while the flow tool it drives is still there: a run still going
  // is cancelled and its sandbox ended.
  delete execucao_;
}

QString WorkspaceModel::modulo() const { return valor(modulo_); }

// The remote tool's secrets come first and then the provider keys. Duplicates are kept.
std::vector<std::string> WorkspaceModel::segredosConhecidos() const {
  std::vector<std::string> lista = remoto_->segredosConhecidos();
  for (auto& chave : provedores_->segredos()) lista.push_back(std::move(chave));
  return lista;
}

QStringList WorkspaceModel::modulos() const {
  return {valor(Modulo::clinico), valor(Modulo::fluxo), valor(Modulo::studio), valor(Modulo::navegador),
          valor(Modulo::remoto)};
}

QString WorkspaceModel::declaracaoConsentimento() const {
  return QStringLiteral("Autorizo enviar somente texto desidentificado a um agente.");
}

// This is true only while the command field equals the pulled text exactly. Typing one character,
// or calling abrirFluxoComPedido, makes it false. An empty pulled request never counts.
bool WorkspaceModel::temPedidoPuxado() const { return !pedidoPuxado_.isEmpty() && comando_ == pedidoPuxado_; }

void WorkspaceModel::setModulo(const QString& valorTexto) {
  if (auto modulo = moduloDe(valorTexto)) setModulo(*modulo);
}

void WorkspaceModel::setModulo(Modulo modulo) {
  if (modulo_ == modulo) return;
  modulo_ = modulo;
  emit moduloChanged();
}

void WorkspaceModel::setComando(const QString& value) {
  if (comando_ == value) return;
  // pedidoPuxadoChanged is emitted only when the change to the command flips temPedidoPuxado.
  const bool antes = temPedidoPuxado();
  comando_ = value;
  emit comandoChanged();
  if (antes != temPedidoPuxado()) emit pedidoPuxadoChanged();
}

void WorkspaceModel::setAutorizaTrecho(bool value) {
  if (autorizaTrecho_ == value) return;
  autorizaTrecho_ = value;
  emit autorizaTrechoChanged();
}

void WorkspaceModel::registrar(const std::string& action, const std::string& subject) {
  // Seconds since the epoch, with the fractional part kept.
  const double agora = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The log is moved into appending and the returned log replaces it.
  auditoria_ = AuditLog::appending(std::move(auditoria_), uuid::randomLower(), agora, action, subject, kProjeto);
  painelAuditoria_->atualizar(auditoria_, segredosConhecidos());
}

void WorkspaceModel::receberPedido(const QString& texto) {
  // A request that comes in makes any run still waiting the older one.
  fluxo_->marcarComoAnterior();
  // This is set before setComando, so temPedidoPuxado already compares against the new request.
  pedidoPuxado_ = texto;
  setComando(texto);
  setModulo(Modulo::fluxo);
  // A pulled request goes on only as a typed one would: consent must be given again.
  setAutorizaTrecho(false);
  // Emitted unconditionally because setComando returns early when the field already held this
  // text, and then would not signal.
  emit pedidoPuxadoChanged();
}

void WorkspaceModel::abrirFluxoComPedido() {
  if (!temPedidoPuxado()) return;
  // For example, a pulled "revisar nota" becomes "/fluxo planejar revisar nota". The field then no
  // longer equals the pulled text, so the pulled-request state ends.
  setComando(QStringLiteral("/fluxo planejar ") + pedidoPuxado_);
  enviarComando();
}

void WorkspaceModel::enviarTexto() {
  const QString texto = fluxo_->texto();
  if (texto.trimmed().isEmpty()) {
    // The router's own reply for a flow with no request.
    const ActionKind semPedido = CommandRouter::route("/fluxo planejar", AgentID::cursor);
    if (const auto* recusa = std::get_if<action::Unknown>(&semPedido))
      fluxo_->responder({qs(recusa->message), TipoResposta::erro});
    return;
  }
  // Uses the same consent flag as a typed "/fluxo planejar", so unchecked consent is handled by
  // abrir in the same way.
  fluxo_->abrir(fluxo_->definicaoDoTexto(), utf8(texto), autorizaTrecho_);
}

void WorkspaceModel::enviarComando() {
  using namespace action;
  // The command is always routed as if it came from the cursor agent.
  const ActionKind acao = CommandRouter::route(utf8(comando_), AgentID::cursor);
  const auto reconhecido = [this] {
    fluxo_->responder({QStringLiteral("Comando reconhecido. A execução de CLI continua atrás do portão de aprovação."),
                       TipoResposta::neutro});
  };
  std::visit(Overloaded{
                 [&](const StartWorkflow& a) { fluxo_->abrir(a.definitionID, a.request, autorizaTrecho_); },
                 [&](const Dovu& a) {
                   setBriefing(qs(a.briefing));
                   planejarStudio();
                   setModulo(Modulo::studio);
                 },
                 [&](const Remote& a) {
                   switch (a.verb) {
                     case RemoteVerb::ligar: ligarRemoto(); break;
                     case RemoteVerb::desligar: desligarRemoto(); break;
                     case RemoteVerb::status: remoto_->mostrarEstado(); break;
                   }
                 },
                 [&](const Unknown& a) {
                   fluxo_->responder({qs(a.message), TipoResposta::erro});
                 },
                 [&](const Help&) {
                   fluxo_->responder({QStringLiteral("Comandos: /fluxo planejar, /cursor plano, /copilot, /dovu, "
                                                     "/aprovar, /recusar, /navegador, /remoto. /vps está desligado."),
                                      TipoResposta::neutro});
                 },
                 [&](const Approve&) { aprovarPasso(); },
                 [&](const Deny&) { fluxo_->recusarPasso(); },
                 [&](const ShowBrowser&) { setModulo(Modulo::navegador); },
                 // Acknowledged only: no agent runs, no preference is kept, no envelope is made.
                 [&](const SetPreference&) { reconhecido(); },
                 [&](const Agent&) {
                   reconhecido();
                   // A request that opened no run: the one shown (and approved next) is the older one.
                   fluxo_->marcarComoAnterior();
                 },
                 [&](const Mailbox&) { reconhecido(); },
                 [&](const Status&) { reconhecido(); },
                 [&](const ListAgents&) { reconhecido(); },
                 // Only a real run can stop and be taken up again.
                 [&](const ResumeWorkflow&) {
                   // A failed resume falls back to the plain acknowledgement, just as
                   // CancelWorkflow does.
                   if (!execucao_->retomar()) reconhecido();
                 },
                 [&](const CancelWorkflow&) { reconhecido(); },
             },
             acao);
}

}  // namespace kv
