#include "WorkspaceModel.hpp"

#include <chrono>

#include "kv/agents/command_router.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/agents/workflow_catalog.hpp"
#include "kv/agents/workflow_engine.hpp"
#include "kv/browser/private_container.hpp"
#include "kv/browser/tracker_policy.hpp"
#include "kv/browser/url.hpp"
#include "kv/clinical-guards/agent_consent.hpp"
#include "kv/clinical-guards/clinical_note_auditor.hpp"
#include "kv/clinical-guards/deidentifier.hpp"
#include "kv/clinical-guards/egress.hpp"
#include "kv/clinical-guards/guarded_excerpt.hpp"
#include "kv/clinical-guards/medication_math.hpp"
#include "kv/clinical-guards/phi_redaction.hpp"
#include "kv/clinical-record/mv_connector.hpp"
#include "kv/core/config.hpp"
#include "kv/core/decimal.hpp"
#include "kv/core/overloaded.hpp"
#include "kv/core/secret_store.hpp"
#include "kv/core/text.hpp"
#include "kv/core/uuid.hpp"
#include "kv/devkit/blueprint.hpp"
#include "kv/devkit/dovu_planner.hpp"
#include "kv/devkit/project_diff.hpp"
#include "kv/remote/local_remote_listener.hpp"

namespace kv {

namespace {

constexpr const char* kProjeto = "kestrova";
// Any fixed 13 lower-case ASCII letters; the token is this plus an upper-case UUID.
constexpr std::string_view kPrefixoToken = "kestrovaremot";
constexpr std::string_view kContaToken = "remote-token";
constexpr std::size_t kLimiteRascunho = 80;

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

struct WorkspaceModel::Estado {
  std::optional<WorkflowRun> fluxo;
  std::shared_ptr<MemorySecretStore> segredos;
  std::unique_ptr<LocalRemoteListener> listener;
  // The excerpt the current run was opened with; it says which agent it may go to.
  std::optional<GuardedExcerpt> trecho;
};

QString WorkspaceModel::valor(Modulo modulo) {
  switch (modulo) {
    case Modulo::clinico: return QStringLiteral("Clínico");
    case Modulo::fluxo: return QStringLiteral("Fluxo");
    case Modulo::studio: return QStringLiteral("Studio");
    case Modulo::navegador: return QStringLiteral("Navegador");
    case Modulo::remoto: return QStringLiteral("Remoto");
  }
  return {};
}

std::optional<WorkspaceModel::Modulo> WorkspaceModel::moduloDe(const QString& valorTexto) {
  for (Modulo modulo : {Modulo::clinico, Modulo::fluxo, Modulo::studio, Modulo::navegador, Modulo::remoto}) {
    if (valor(modulo) == valorTexto) return modulo;
  }
  return std::nullopt;
}

WorkspaceModel::WorkspaceModel(QObject* parent) : WorkspaceModel(std::make_shared<MemorySecretStore>(), parent) {}

WorkspaceModel::WorkspaceModel(std::shared_ptr<MemorySecretStore> segredos, QObject* parent)
    : QObject(parent),
      modulo_(Modulo::clinico),
      peso_(QStringLiteral("10")),
      dosePorKg_(QStringLiteral("15")),
      doseMaxima_(QStringLiteral("100")),
      resultadoDose_(QStringLiteral("Aguardando ordem humana. A conta não escolhe fármaco.")),
      nota_(QStringLiteral("Idade/faixa etária: lactente sintético\n"
                           "Peso atual (kg): 10\n"
                           "Alergias e reação: nenhuma no cenário sintético\n"
                           "Função renal/hepática relevante: sem dado no cenário sintético\n"
                           "## Avaliação\n"
                           "Quadro fictício, só para auditoria estrutural.")),
      auditoriaNota_(),
      textoBruto_(QStringLiteral("Paciente: Pessoa Sintetica\nCPF: 000.000.000-00\nHb/Ht 10,2/31")),
      textoLimpo_(),
      mvMensagem_(QStringLiteral("MV somente leitura. Colar no MV continua manual.")),
      comando_(QStringLiteral("/fluxo planejar ajustar o shell macOS")),
      transcricao_(QStringLiteral("Cursor é o agente padrão. Copilot revisa. Cada passo pede aprovação.")),
      fase_(QStringLiteral("sem fluxo")),
      briefing_(QStringLiteral("Quero um app macOS de notas clínicas, sem rede de agentes.")),
      studio_(QStringLiteral("O DOVU só lista o que o briefing pediu.")),
      // A public biomedical literature search, over TLS.
      endereco_(QStringLiteral("https://pubmed.ncbi.nlm.nih.gov/")),
      navegacao_(QStringLiteral("Nenhum carregamento ainda.")),
      remoto_(QStringLiteral("Remoto desligado. A porta 8789 só abre em localhost e com aprovação.")),
      aprovarRemoto_(false),
      autorizaTrecho_(false),
      estado_(std::make_unique<Estado>(Estado{std::nullopt, std::move(segredos), nullptr, std::nullopt})),
      portaRemota_(KestrovaConfig::remotePort),
      painelRemoto_(new PainelRemoto(
          estado_->segredos, std::string(kContaToken),
          [this](const std::string& action, const std::string& subject) { registrar(action, subject); }, this)),
      painelAuditoria_(new PainelAuditoria(this)) {}

WorkspaceModel::~WorkspaceModel() = default;

QString WorkspaceModel::modulo() const { return valor(modulo_); }

QStringList WorkspaceModel::modulos() const {
  return {valor(Modulo::clinico), valor(Modulo::fluxo), valor(Modulo::studio), valor(Modulo::navegador),
          valor(Modulo::remoto)};
}

QString WorkspaceModel::declaracaoConsentimento() const {
  return QStringLiteral("Autorizo enviar somente texto desidentificado a um agente.");
}

void WorkspaceModel::atribuir(QString& campo, const QString& valorNovo, void (WorkspaceModel::*sinal)()) {
  if (campo == valorNovo) return;
  campo = valorNovo;
  emit(this->*sinal)();
}

void WorkspaceModel::atribuir(bool& campo, bool valorNovo, void (WorkspaceModel::*sinal)()) {
  if (campo == valorNovo) return;
  campo = valorNovo;
  emit(this->*sinal)();
}

void WorkspaceModel::setModulo(const QString& valorTexto) {
  if (auto modulo = moduloDe(valorTexto)) setModulo(*modulo);
}

void WorkspaceModel::setModulo(Modulo modulo) {
  if (modulo_ == modulo) return;
  modulo_ = modulo;
  emit moduloChanged();
}

void WorkspaceModel::setPeso(const QString& value) { atribuir(peso_, value, &WorkspaceModel::pesoChanged); }
void WorkspaceModel::setDosePorKg(const QString& value) {
  atribuir(dosePorKg_, value, &WorkspaceModel::dosePorKgChanged);
}
void WorkspaceModel::setDoseMaxima(const QString& value) {
  atribuir(doseMaxima_, value, &WorkspaceModel::doseMaximaChanged);
}
void WorkspaceModel::setNota(const QString& value) { atribuir(nota_, value, &WorkspaceModel::notaChanged); }
void WorkspaceModel::setTextoBruto(const QString& value) {
  atribuir(textoBruto_, value, &WorkspaceModel::textoBrutoChanged);
}
void WorkspaceModel::setComando(const QString& value) { atribuir(comando_, value, &WorkspaceModel::comandoChanged); }
void WorkspaceModel::setBriefing(const QString& value) { atribuir(briefing_, value, &WorkspaceModel::briefingChanged); }
void WorkspaceModel::setEndereco(const QString& value) { atribuir(endereco_, value, &WorkspaceModel::enderecoChanged); }
void WorkspaceModel::setAprovarRemoto(bool value) {
  atribuir(aprovarRemoto_, value, &WorkspaceModel::aprovarRemotoChanged);
}
void WorkspaceModel::setAutorizaTrecho(bool value) {
  atribuir(autorizaTrecho_, value, &WorkspaceModel::autorizaTrechoChanged);
}

void WorkspaceModel::responder(QString& campo, TipoResposta& tipoCampo, TipoResposta tipo, const QString& valorNovo,
                               void (WorkspaceModel::*sinal)()) {
  if (campo == valorNovo && tipoCampo == tipo) return;
  campo = valorNovo;
  tipoCampo = tipo;
  emit(this->*sinal)();
}

std::vector<std::string> WorkspaceModel::segredosConhecidos() const {
  std::vector<std::string> segredos;
  if (auto token = estado_->segredos->get(kContaToken); token && *token) {
    segredos.emplace_back((*token)->begin(), (*token)->end());
  }
  return segredos;
}

void WorkspaceModel::registrar(const std::string& action, const std::string& subject) {
  const double agora = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auditoria_ = AuditLog::appending(std::move(auditoria_), uuid::randomLower(), agora, action, subject, kProjeto);
  painelAuditoria_->atualizar(auditoria_, segredosConhecidos());
}

void WorkspaceModel::enviarComando() {
  using namespace action;
  const ActionKind acao = CommandRouter::route(utf8(comando_), AgentID::cursor);
  const auto reconhecido = [this] {
    responder(transcricao_, transcricaoTipo_, TipoResposta::neutro,
              QStringLiteral("Comando reconhecido. A execução de CLI continua atrás do portão de aprovação."),
              &WorkspaceModel::transcricaoChanged);
  };
  std::visit(Overloaded{
                 [&](const StartWorkflow& a) { abrirFluxo(a.definitionID, a.request); },
                 [&](const Dovu& a) {
                   setBriefing(qs(a.briefing));
                   planejarStudio();
                   setModulo(Modulo::studio);
                 },
                 [&](const Remote& a) {
                   switch (a.verb) {
                     case RemoteVerb::ligar: ligarRemoto(); break;
                     case RemoteVerb::desligar: desligarRemoto(); break;
                     case RemoteVerb::status: mostrarStatusRemoto(); break;
                   }
                 },
                 [&](const Unknown& a) {
                   responder(transcricao_, transcricaoTipo_, TipoResposta::erro, qs(a.message),
                             &WorkspaceModel::transcricaoChanged);
                 },
                 [&](const Help&) {
                   responder(transcricao_, transcricaoTipo_, TipoResposta::neutro,
                             QStringLiteral("Comandos: /fluxo planejar, /cursor plano, /copilot, /dovu, /aprovar, "
                                            "/recusar, /navegador, /remoto. /vps está desligado."),
                             &WorkspaceModel::transcricaoChanged);
                 },
                 [&](const Approve&) { aprovarPasso(); },
                 [&](const Deny&) { recusarPasso(); },
                 [&](const ShowBrowser&) { setModulo(Modulo::navegador); },
                 // Acknowledged only: no agent runs, no preference is kept, no envelope is made.
                 [&](const SetPreference&) { reconhecido(); },
                 [&](const Agent&) { reconhecido(); },
                 [&](const Mailbox&) { reconhecido(); },
                 [&](const Status&) { reconhecido(); },
                 [&](const ListAgents&) { reconhecido(); },
                 [&](const ResumeWorkflow&) { reconhecido(); },
                 [&](const CancelWorkflow&) { reconhecido(); },
             },
             acao);
}

void WorkspaceModel::mostrarStatusRemoto() {
  responder(remoto_, remotoTipo_, TipoResposta::neutro,
            remotoEscutando() ? QStringLiteral("Remoto em localhost, sem token na tela.")
                              : QStringLiteral("Remoto desligado"),
            &WorkspaceModel::remotoChanged);
}

const std::optional<WorkflowRun>& WorkspaceModel::fluxo() const { return estado_->fluxo; }

bool WorkspaceModel::remotoEscutando() const { return estado_->listener != nullptr; }

// --- Workflow -------------------------------------------------------------

void WorkspaceModel::abrirFluxo(const std::string& definitionID, const std::string& texto) {
  if (!autorizaTrecho_) {
    responder(
        transcricao_, transcricaoTipo_, TipoResposta::recusa,
        QStringLiteral("Marque o consentimento explícito antes de abrir o fluxo. O app não fabrica essa autorização."),
        &WorkspaceModel::transcricaoChanged);
    fluxoAnterior_ = true;
    atualizarPainel();
    return;
  }
  const auto definicao = WorkflowCatalog::find(definitionID);
  if (!definicao) return;
  // The ticked box is the consent: the statement comes only from it.
  const AgentConsent consentimento{true, std::string(AgentConsent::requiredStatement)};
  const auto trecho =
      ExcerptIssuer::issue(texto, consentimento, EgressDestination{destination::LocalProvider{"cursor"}}, true);
  if (!trecho) {
    responder(transcricao_, transcricaoTipo_, TipoResposta::recusa,
              QStringLiteral("O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento."),
              &WorkspaceModel::transcricaoChanged);
    fluxoAnterior_ = true;
    atualizarPainel();
    return;
  }
  estado_->fluxo = WorkflowEngine::begin(*definicao, trecho->text());
  estado_->trecho = *trecho;
  fluxoAnterior_ = false;
  atualizarPainel();
  atribuir(fase_, qs(rotulo(estado_->fluxo->phase)), &WorkspaceModel::faseChanged);
  responder(transcricao_, transcricaoTipo_, TipoResposta::sucesso,
            QStringLiteral("Fluxo aberto com trecho desidentificado. Aprove o passo antes de qualquer CLI."),
            &WorkspaceModel::transcricaoChanged);
  registrar("fluxo.abrir", definicao->id);
}

void WorkspaceModel::aprovarPasso() {
  const auto& fluxo = estado_->fluxo;
  const bool aguardando = fluxo && std::holds_alternative<phase::AwaitingApproval>(fluxo->phase) &&
                          fluxo->outputs.size() < fluxo->steps.size();
  if (!aguardando) {
    responder(transcricao_, transcricaoTipo_, TipoResposta::neutro,
              QStringLiteral("Não há passo aguardando aprovação."), &WorkspaceModel::transcricaoChanged);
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
  atribuir(fase_, qs(rotulo(estado_->fluxo->phase)), &WorkspaceModel::faseChanged);
  responder(transcricao_, transcricaoTipo_, TipoResposta::sucesso,
            QStringLiteral("Passo %1 registrado em modo local. Nenhum agente externo foi chamado.").arg(n + 1),
            &WorkspaceModel::transcricaoChanged);
  registrar("fluxo.aprovar", passo.id);
}

void WorkspaceModel::recusarPasso() {
  if (!estado_->fluxo) return;
  estado_->fluxo = WorkflowEngine::deny(*estado_->fluxo);
  atualizarPainel();
  atribuir(fase_, qs(rotulo(estado_->fluxo->phase)), &WorkspaceModel::faseChanged);
  responder(transcricao_, transcricaoTipo_, TipoResposta::recusa, QStringLiteral("Passo recusado. Nada foi executado."),
            &WorkspaceModel::transcricaoChanged);
}

void WorkspaceModel::atualizarPainel() {
  const std::vector<std::string> segredos = segredosConhecidos();
  const auto& fluxo = estado_->fluxo;
  const auto& trecho = estado_->trecho;
  PainelFluxo novo =
      PainelFluxo::montar(fluxo ? &*fluxo : nullptr, trecho ? &*trecho : nullptr, segredos, fluxoAnterior_);
  if (novo == painel_) return;
  painel_ = std::move(novo);
  emit painelChanged();
}

// --- Clinical tools ------------------------------------------------------

namespace {

// The comma is the decimal separator whatever the locale; blanks around the
// number are forgiven, anything else (a unit, a second separator) is not.
std::optional<Decimal> lerDecimal(const QString& campo) {
  const std::string texto = text::replacingAll(utf8(campo), ",", ".");
  return Decimal::parse(text::trimWhitespaceAndNewlines(texto));
}

}  // namespace

void WorkspaceModel::calcularDose() {
  const auto peso = lerDecimal(peso_);
  const auto dosePorKg = lerDecimal(dosePorKg_);
  const auto doseMaxima = lerDecimal(doseMaxima_);
  if (!peso || !dosePorKg || !doseMaxima) {
    responder(resultadoDose_, resultadoDoseTipo_, TipoResposta::erro, QStringLiteral("Números incompletos."),
              &WorkspaceModel::resultadoDoseChanged);
    return;
  }
  const auto resultado = PediatricMedicationMath::weightBasedDose(*peso, *dosePorKg, *doseMaxima);
  if (!resultado) {
    responder(resultadoDose_, resultadoDoseTipo_, TipoResposta::erro, qs(resultado.error().description()),
              &WorkspaceModel::resultadoDoseChanged);
    return;
  }
  const std::string linha = "Calculada " + resultado->calculatedDoseMg.toString() + " mg; final " +
                            resultado->finalDoseMg.toString() +
                            " mg. Teto aplicado: " + (resultado->wasCappedAtMaximum ? "sim" : "não") + ".";
  responder(resultadoDose_, resultadoDoseTipo_, TipoResposta::sucesso, qs(linha),
            &WorkspaceModel::resultadoDoseChanged);
  registrar("dose.calcular", "cenario-sintetico");
}

void WorkspaceModel::auditarNota() {
  const ClinicalNoteAuditReport relatorio = ClinicalNoteAuditor::audit(utf8(nota_));
  std::string linhas;
  // A blocking or warning finding means the note does not pass as it is.
  TipoResposta tipoAuditoria = TipoResposta::sucesso;
  for (const auto& achado : relatorio.issues) {
    if (achado.severity != ClinicalNoteAuditSeverity::information)
      tipoAuditoria = TipoResposta::recusa;
    else if (tipoAuditoria == TipoResposta::sucesso)
      tipoAuditoria = TipoResposta::neutro;
    if (!linhas.empty()) linhas += '\n';
    linhas += std::string(caseName(achado.severity)) + " · " + achado.code + ": " + achado.message;
  }
  responder(auditoriaNota_, auditoriaNotaTipo_, tipoAuditoria, qs(linhas), &WorkspaceModel::auditoriaNotaChanged);
  registrar("nota.auditar", "estrutura");
}

void WorkspaceModel::desidentificar() {
  const DeIdentificationReport relatorio = DeIdentifier::apply(utf8(textoBruto_), DeIdentificationMode::substitute);
  const std::string nota = relatorio.auditNote();
  responder(textoLimpo_, textoLimpoTipo_, TipoResposta::sucesso, qs(PHIRedaction::scrub(relatorio.text) + "\n" + nota),
            &WorkspaceModel::textoLimpoChanged);
  // The subject is what was replaced, never any of the text.
  registrar("texto.desidentificar", nota);
}

void WorkspaceModel::lerMV() {
  const MVConnector conector(MVChannel::mock, MVSession(std::string(MVSession::embeddedWebView), true, false));
  const auto leitura = conector.read(MVReadRequest{"estrutura"});
  QString mensagem;
  TipoResposta tipo = TipoResposta::erro;
  if (!leitura) {
    mensagem = QStringLiteral("Leitura recusada.");
  } else if (!leitura->mock || leitura->wroteToMV) {
    mensagem = QStringLiteral("Resultado recusado.");
  } else {
    mensagem = QStringLiteral("Leitura mock. Nada foi escrito no MV.");
    tipo = TipoResposta::sucesso;
  }
  responder(mvMensagem_, mvMensagemTipo_, tipo, mensagem, &WorkspaceModel::mvMensagemChanged);
  registrar("mv.ler", "mock");
}

void WorkspaceModel::tentarEscreverMV() {
  // No write is attempted at all: MV stays read-only.
  responder(mvMensagem_, mvMensagemTipo_, TipoResposta::recusa,
            QStringLiteral("Escrita recusada. O MV permanece somente leitura."), &WorkspaceModel::mvMensagemChanged);
  registrar("mv.escrever.recusado", "politica");
}

// --- Studio and browser --------------------------------------------------

void WorkspaceModel::planejarStudio() {
  const ProjectIntent intencao = DovuPlanner::intent(utf8(briefing_));
  const Blueprint blueprint = BlueprintFactory::make("Esqueleto");
  ProjectDiff::ProposedFiles proposto;
  for (const auto& arquivo : blueprint.files) proposto.emplace(arquivo.path, arquivo.contents);
  // Nothing is read from disk: the current state is always empty.
  const auto entradas = ProjectDiff::compare({}, proposto);

  std::string texto = "Módulos pedidos: ";
  if (intencao.modules.empty()) {
    texto += "nenhum";
  } else {
    for (std::size_t i = 0; i < intencao.modules.size(); ++i) texto += (i ? ", " : "") + intencao.modules[i];
  }
  texto += "\nRevisão humana: obrigatória\nBlueprint em memória: ";
  texto += std::to_string(blueprint.files.size()) + " arquivos, manifesto ";
  texto += std::string(text::graphemePrefix(blueprint.manifest, 12)) + "…\nDiff: ";
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    texto += (i ? ", " : "") + std::string(rawValue(entradas[i].status)) + " " + entradas[i].path;
  }
  texto += "\nNada foi gravado no disco.";
  responder(studio_, studioTipo_, TipoResposta::sucesso, qs(texto), &WorkspaceModel::studioChanged);
  registrar("studio.planejar", intencao.kind);
}

QString WorkspaceModel::avaliarNavegacao() {
  const auto url = parseUrl(utf8(endereco_));
  if (!url) {
    responder(navegacao_, navegacaoTipo_, TipoResposta::erro, QStringLiteral("URL inválida."),
              &WorkspaceModel::navegacaoChanged);
    return {};
  }
  const NavigationDecision decisao = TrackerPolicy::decide(*url, PrivateContainer::ephemeral());
  if (const auto* bloqueio = std::get_if<navigation::Block>(&decisao)) {
    responder(navegacao_, navegacaoTipo_, TipoResposta::recusa, qs(bloqueio->reason),
              &WorkspaceModel::navegacaoChanged);
    return {};
  }
  responder(navegacao_, navegacaoTipo_, TipoResposta::sucesso,
            QStringLiteral("Permitido no contêiner efêmero. Cookies não são persistidos."),
            &WorkspaceModel::navegacaoChanged);
  registrar("navegador.abrir", url->host && !url->host->empty() ? *url->host : std::string("sem-host"));
  return qs(url->text);
}

bool WorkspaceModel::politicaPermite(const QString& endereco) const {
  const auto url = parseUrl(utf8(endereco));
  return url && std::holds_alternative<navigation::Allow>(TrackerPolicy::decide(*url, PrivateContainer::ephemeral()));
}

// --- Remote listener -----------------------------------------------------

void WorkspaceModel::ligarRemoto() {
  if (!aprovarRemoto_) {
    responder(remoto_, remotoTipo_, TipoResposta::recusa,
              QStringLiteral("Marque a aprovação humana antes de abrir a porta."), &WorkspaceModel::remotoChanged);
    return;
  }
  if (estado_->listener) {
    responder(remoto_, remotoTipo_, TipoResposta::neutro,
              QStringLiteral("Já escuta em 127.0.0.1. O token não é exibido."), &WorkspaceModel::remotoChanged);
    return;
  }
  const QString naoAbriu = QStringLiteral("A porta não abriu. Nada ficou escutando.");
  // The token lives only in memory: never shown, logged, put in a URL or audited.
  const std::string token = std::string(kPrefixoToken) + uuid::randomUpper();
  if (!estado_->segredos->set(SecretBytes(token.begin(), token.end()), kContaToken)) {
    responder(remoto_, remotoTipo_, TipoResposta::erro, naoAbriu, &WorkspaceModel::remotoChanged);
    return;
  }
  auto listener = std::make_unique<LocalRemoteListener>(token);
  listener->setStateObserver(painelRemoto_->observador());
  if (!listener->start(portaRemota_)) {
    responder(remoto_, remotoTipo_, TipoResposta::erro, naoAbriu, &WorkspaceModel::remotoChanged);
    return;
  }
  const quint16 porta = listener->port();
  estado_->listener = std::move(listener);
  painelRemoto_->acompanhar(estado_->listener.get());
  atualizarPainel();  // the token is now a known secret
  responder(remoto_, remotoTipo_, TipoResposta::sucesso,
            QStringLiteral("No ar em 127.0.0.1:%1. Token só na memória, fora da URL e da tela. Pedido remoto fica "
                           "parado até você puxar e consentir.")
                .arg(porta),
            &WorkspaceModel::remotoChanged);
  registrar("remoto.ligar", "localhost");
}

void WorkspaceModel::puxarPedidoRemoto() {
  const auto pedido = estado_->listener ? estado_->listener->takePending() : std::nullopt;
  painelRemoto_->atualizar();
  if (!pedido) {
    responder(remoto_, remotoTipo_, TipoResposta::neutro, QStringLiteral("Nenhum pedido remoto aguardando na estação."),
              &WorkspaceModel::remotoChanged);
    return;
  }
  setComando(qs(*pedido));
  setModulo(Modulo::fluxo);
  // A pulled request goes on only as a typed one would: consent must be given again.
  setAutorizaTrecho(false);
  responder(
      remoto_, remotoTipo_, TipoResposta::sucesso,
      QStringLiteral("Pedido copiado para o fluxo. Ele só segue se você marcar o consentimento e aprovar o passo."),
      &WorkspaceModel::remotoChanged);
}

void WorkspaceModel::desligarRemoto() {
  painelRemoto_->acompanhar(nullptr);
  if (estado_->listener) {
    estado_->listener->stop();
    estado_->listener.reset();
  }
  (void)estado_->segredos->remove(kContaToken);  // a failure to remove changes nothing the user can act on
  atualizarPainel();
  responder(remoto_, remotoTipo_, TipoResposta::sucesso, QStringLiteral("Remoto desligado."),
            &WorkspaceModel::remotoChanged);
  registrar("remoto.desligar", "localhost");
}

}  // namespace kv
