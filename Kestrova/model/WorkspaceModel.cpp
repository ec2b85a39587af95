#include "WorkspaceModel.hpp"

#include <QDateTime>

#include <array>
#include <chrono>

#include "kv/agents/command_router.hpp"
#include "kv/core/config.hpp"
#include "kv/core/uuid.hpp"

namespace kv {

namespace {

constexpr const char* kProjeto = "kestrova";

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string utf8(const QString& text) { return text.toStdString(); }

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace

struct WorkspaceModel::Estado {};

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

WorkspaceModel::WorkspaceModel(QObject* parent)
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
      estado_(std::make_unique<Estado>()),
      portaRemota_(KestrovaConfig::remotePort) {}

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
void WorkspaceModel::setDosePorKg(const QString& value) { atribuir(dosePorKg_, value, &WorkspaceModel::dosePorKgChanged); }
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

void WorkspaceModel::registrar(const std::string& action, const std::string& subject) {
  const double agora =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auditoria_ = AuditLog::appending(std::move(auditoria_), uuid::randomLower(), agora, action, subject, kProjeto);
}

void WorkspaceModel::enviarComando() {
  using namespace action;
  const ActionKind acao = CommandRouter::route(utf8(comando_), AgentID::cursor);
  const auto reconhecido = [this] {
    atribuir(transcricao_,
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
                 [&](const Unknown& a) { atribuir(transcricao_, qs(a.message), &WorkspaceModel::transcricaoChanged); },
                 [&](const Help&) {
                   atribuir(transcricao_,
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
  atribuir(remoto_,
           remotoEscutando() ? QStringLiteral("Remoto em localhost, sem token na tela.")
                             : QStringLiteral("Remoto desligado"),
           &WorkspaceModel::remotoChanged);
}

// Operations wired by the workflow, clinical, studio, browser and remote tools.
void WorkspaceModel::abrirFluxo(const std::string&, const std::string&) {}  // privacy boundary not wired yet
void WorkspaceModel::recusarPasso() {}                                       // workflow engine not wired yet
void WorkspaceModel::aprovarPasso() {}                                       // workflow engine not wired yet
void WorkspaceModel::calcularDose() {}                                       // dose arithmetic not wired yet
void WorkspaceModel::auditarNota() {}                                        // note auditor not wired yet
void WorkspaceModel::desidentificar() {}                                     // de-identifier not wired yet
void WorkspaceModel::lerMV() {}                                              // MV connector not wired yet
void WorkspaceModel::tentarEscreverMV() {}                                   // MV connector not wired yet
void WorkspaceModel::planejarStudio() {}                                     // planner not wired yet
QString WorkspaceModel::avaliarNavegacao() { return {}; }                    // tracker policy not wired yet
bool WorkspaceModel::politicaPermite(const QString&) const { return false; }  // tracker policy not wired yet
void WorkspaceModel::ligarRemoto() {}                                        // listener not wired yet
void WorkspaceModel::puxarPedidoRemoto() {}                                  // listener not wired yet
void WorkspaceModel::desligarRemoto() {}                                     // listener not wired yet
bool WorkspaceModel::remotoEscutando() const { return false; }               // listener not wired yet

}  // namespace kv
