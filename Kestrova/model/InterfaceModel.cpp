/*
 * Holds the window's navigation state (section, splash, palette, module detail, catalog filter,
 * search and selection) and the command palette. The constructor builds the command list once and
 * keeps the results model in step with the search through buscaChanged; environment overrides are
 * applied afterwards. Commands carry closures that change the section, the detail or the
 * workspace's tool, and executar closes the palette before running one. The catalog getters turn
 * static entries into maps for QML. The greeting is recomputed from an injectable clock and
 * refreshed every minute.
 */
#include "InterfaceModel.hpp"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>

#include "FrontendLocal.hpp"
#include "ModeloComum.hpp"
#include "WorkspaceModel.hpp"
#include "kv/core/text.hpp"
#include "kv/core/uuid.hpp"

namespace kv {

namespace {

constexpr auto kPrimeiroNome = "Helena";

// Ids are random per run, so a command's id holds only within one launch.
QString novoId() { return qs(uuid::randomLower()); }

// The palette compares lower-cased texts; the search is trimmed of spaces and
// tabs only, so a pasted line break still counts as text.
QString normalizarBusca(const QString& busca) {
  const std::string bruto = busca.toStdString();
  return qs(text::lowercased(text::trimWhitespace(bruto)));
}

QString minusculas(const QString& texto) { return qs(text::lowercased(texto.toStdString())); }

// A module with no tool gets an empty "ferramenta".
QVariantMap mapa(const ModuloApp& m) {
  return {
      {"id", m.id},
      {"nome", m.nome},
      {"simbolo", m.simbolo},
      {"corInicio", m.cores.inicio.hex()},
      {"corFim", m.cores.fim.hex()},
      {"categoria", m.categoria},
      {"fase", m.fase},
      {"descricao", m.descricao},
      {"origem", m.origem},
      {"ferramenta", m.ferramenta ? WorkspaceModel::valor(*m.ferramenta) : QString()},
      {"pacoteSwift", m.pacoteSwift},
  };
}

QVariantMap mapa(const Comando& c) {
  // The id goes out twice because the results model's role is named "comandoId".
  return {{"id", c.id},     {"comandoId", c.id},    {"titulo", c.titulo},
          {"tipo", c.tipo}, {"simbolo", c.simbolo}, {"atalho", c.atalho}};
}

QVariantList lista(const std::vector<Comando>& comandos) {
  QVariantList saida;
  for (const Comando& c : comandos) saida.push_back(mapa(c));
  return saida;
}

// "EEEE, d 'de' MMMM" under pt_BR, e.g. "sábado, 12 de dezembro". The date
// is taken as a calendar day so that no time zone can move it.
QString dataPorExtenso(const QDate& dia) {
  UErrorCode status = U_ZERO_ERROR;
  // If ICU cannot build the formatter, QLocale formats the day instead, using Qt's pattern syntax.
  icu::SimpleDateFormat formato(icu::UnicodeString::fromUTF8("EEEE, d 'de' MMMM"), icu::Locale("pt", "BR"), status);
  if (U_FAILURE(status)) return QLocale(QStringLiteral("pt_BR")).toString(dia, QStringLiteral("dddd, d 'de' MMMM"));
  // Noon UTC formatted in GMT lies well inside the given day, so the printed day is always the
  // QDate's own.
  formato.setTimeZone(*icu::TimeZone::getGMT());
  const QDateTime meioDia(dia, QTime(12, 0), Qt::UTC);
  icu::UnicodeString saida;
  formato.format(static_cast<UDate>(meioDia.toMSecsSinceEpoch()), saida);
  std::string utf8;
  saida.toUTF8String(utf8);
  return qs(utf8);
}

}  // namespace

InterfaceModel::InterfaceModel(WorkspaceModel* workspace, QObject* parent)
    : InterfaceModel(workspace, QProcessEnvironment::systemEnvironment(), parent) {}

InterfaceModel::InterfaceModel(WorkspaceModel* workspace, const QProcessEnvironment& ambiente, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      resultadosModelo_(new ModeloLista({"comandoId", "titulo", "tipo", "simbolo", "atalho"}, this)),
      relogio_([] { return QDateTime::currentDateTime(); }) {
  // The commands must exist before the first buscaChanged fills the results model.
  montarComandos();
  connect(this, &InterfaceModel::buscaChanged, this, [this] {
    QList<QVariantMap> linhas;
    for (const Comando& c : filtrados(busca_)) linhas.append(mapa(c));
    resultadosModelo_->trocar(std::move(linhas));
  });
  // Emitted once here so the model starts with every command.
  emit buscaChanged();
  // Runs in the constructor, so nothing is listening yet and no change signals are needed.
  aplicarAmbiente(ambiente);
  // The greeting follows the clock across noon and evening.
  minuto_.setInterval(60 * 1000);
  // The timer only emits; saudacao reads the clock again whenever it is asked.
  connect(&minuto_, &QTimer::timeout, this, &InterfaceModel::saudacaoChanged);
  minuto_.start();
}

void InterfaceModel::aplicarAmbiente(const QProcessEnvironment& ambiente) {
  if (ambiente.contains(QStringLiteral("KESTROVA_SECAO"))) {
    // The lower-cased value is matched against each section's case name or its lower-cased label.
    // The first match wins, and an unknown value keeps the default.
    const QString pedido = minusculas(ambiente.value(QStringLiteral("KESTROVA_SECAO")));
    for (Secao s : Secoes::todas()) {
      if (pedido == Secoes::caso(s) || pedido == minusculas(Secoes::valor(s))) {
        secao_ = s;
        break;
      }
    }
  }
  // Only the exact text "1" counts; any other value leaves the default.
  if (ambiente.value(QStringLiteral("KESTROVA_SEM_SPLASH")) == QStringLiteral("1")) splash_ = false;
  if (ambiente.value(QStringLiteral("KESTROVA_PALETA")) == QStringLiteral("1")) paleta_ = true;
  if (ambiente.contains(QStringLiteral("KESTROVA_MODULO"))) {
    // An unknown module id is ignored, and a known one is stored as the catalog's id.
    if (const ModuloApp* m = Catalogo::modulo(ambiente.value(QStringLiteral("KESTROVA_MODULO")))) detalhe_ = m->id;
  }
}

void InterfaceModel::montarComandos() {
  // Insertion order (sections, modules, tools, actions) is the palette's order when the search is
  // empty.
  for (Secao s : Secoes::todas()) {
    comandos_.push_back({novoId(), Secoes::valor(s), QStringLiteral("Ir para"), Secoes::icone(s),
                         [this, s] { setSecao(s); }, Secoes::atalho(s)});
  }
  for (const ModuloApp& m : Catalogo::modulos()) {
    const QString id = m.id;
    comandos_.push_back({novoId(), m.nome, QStringLiteral("Abrir módulo"), m.simbolo, [this, id] {
                           setSecao(Secao::apps);
                           setDetalhe(id);
                         }});
  }
  using M = WorkspaceModel::Modulo;
  // Each tool command selects that tool on the workspace, then shows the tools section.
  for (M ferramenta : {M::clinico, M::fluxo, M::studio, M::navegador, M::remoto}) {
    comandos_.push_back({novoId(), QStringLiteral("Ferramenta: ") + WorkspaceModel::valor(ferramenta),
                         QStringLiteral("Ferramenta"), QStringLiteral("wrench.and.screwdriver"), [this, ferramenta] {
                           if (workspace_) workspace_->setModulo(ferramenta);
                           setSecao(Secao::ferramentas);
                         }});
  }
  comandos_.push_back({novoId(), QStringLiteral("Novo passômetro (demo)"), QStringLiteral("Ação"),
                       QStringLiteral("sparkles"),
                       [this] { mostrar(QStringLiteral("✨  Passômetro de demonstração gerado")); }});
  comandos_.push_back(
      {novoId(), QStringLiteral("Pedir ao Cursor"), QStringLiteral("Agente"), QStringLiteral("brain"), [this] {
         if (workspace_) workspace_->setModulo(M::fluxo);
         setSecao(Secao::ferramentas);
       }});
  // The same switch as on Agentes, shown there with what it changed.
  comandos_.push_back({novoId(), QStringLiteral("Executar agentes de verdade"), QStringLiteral("Agente"),
                       QStringLiteral("terminal"), [this] {
                         // Without a workspace the command does nothing, not even change section.
                         if (!workspace_) return;
                         ExecucaoAgentes* execucao = workspace_->execucao();
                         // Toggles the switch, then reports the state it ended up in.
                         execucao->setAtiva(!execucao->ativa());
                         setSecao(Secao::agentes);
                         mostrar(execucao->ativa() ? QStringLiteral("Executar agentes de verdade: ligado")
                                                   : QStringLiteral("Executar agentes de verdade: desligado"));
                       }});
}

QVariantMap InterfaceModel::moduloDetalhe() const {
  const ModuloApp* m = Catalogo::modulo(detalhe_);
  return m ? mapa(*m) : QVariantMap{};
}

QVariantList InterfaceModel::modulosFiltrados() const {
  QVariantList saida;
  for (const ModuloApp& m : Catalogo::filtrados(filtro_)) saida.push_back(mapa(m));
  return saida;
}

QVariantList InterfaceModel::resultados() const { return lista(filtrados(busca_)); }

// Hours 0 to 11 give "Bom dia", 12 to 17 "Boa tarde", and 18 onward "Boa noite"; 17:59 still gives
// "Boa tarde". The name and the long date follow.
QString InterfaceModel::saudacaoEm(const QDateTime& quando) {
  const int hora = quando.time().hour();
  const QString cumprimento = hora < 12   ? QStringLiteral("Bom dia")
                              : hora < 18 ? QStringLiteral("Boa tarde")
                                          : QStringLiteral("Boa noite");
  return cumprimento + QStringLiteral(", ") + QString::fromUtf8(kPrimeiroNome) + QStringLiteral(" · ") +
         dataPorExtenso(quando.date());
}

QString InterfaceModel::saudacao() const { return saudacaoEm(relogio_()); }

QVariantList InterfaceModel::secoes() const {
  QVariantList saida;
  for (Secao s : Secoes::todas()) {
    saida.push_back(
        QVariantMap{{"valor", Secoes::valor(s)}, {"icone", Secoes::icone(s)}, {"atalho", Secoes::atalho(s)}});
  }
  return saida;
}

QVariantList InterfaceModel::modulos() const {
  QVariantList saida;
  for (const ModuloApp& m : Catalogo::modulos()) saida.push_back(mapa(m));
  return saida;
}

QVariantList InterfaceModel::agentes() const {
  QVariantList saida;
  for (const auto& a : Catalogo::agentes()) {
    saida.push_back(QVariantMap{{"id", a.id}, {"papel", a.papel}, {"cor", a.cor.hex()}, {"simbolo", a.simbolo}});
  }
  return saida;
}

QVariantList InterfaceModel::linhaDoTempo() const {
  QVariantList saida;
  for (const auto& m : Catalogo::linhaDoTempo())
    saida.push_back(QVariantMap{{"titulo", m.titulo}, {"detalhe", m.detalhe}});
  return saida;
}

QVariantList InterfaceModel::regras() const {
  QVariantList saida;
  for (const auto& r : Catalogo::regras()) {
    saida.push_back(QVariantMap{{"id", r.id}, {"simbolo", r.simbolo}, {"texto", r.texto}});
  }
  return saida;
}

QVariantList InterfaceModel::leitos() const {
  QVariantList saida;
  for (const auto& l : Catalogo::leitos()) {
    saida.push_back(QVariantMap{{"id", l.id}, {"paciente", l.paciente}, {"pendencia", l.pendencia}});
  }
  return saida;
}

QVariantList InterfaceModel::cartoes() const {
  QVariantList saida;
  for (const auto& c : Catalogo::cartoes()) {
    saida.push_back(QVariantMap{{"titulo", c.titulo}, {"valor", c.valor}, {"chip", c.chip}});
  }
  return saida;
}

QVariantList InterfaceModel::etapas() const {
  QVariantList saida;
  for (const auto& e : Catalogo::etapas()) {
    saida.push_back(QVariantMap{{"numero", e.numero}, {"titulo", e.titulo}, {"agente", e.agente}});
  }
  return saida;
}

QStringList InterfaceModel::filtros() const {
  QStringList saida;
  for (const QString& f : Catalogo::filtros()) saida.push_back(f);
  return saida;
}

QVariantList InterfaceModel::comandosQml() const { return lista(comandos_); }

// The script replaces three counters and the tests chip on the console page; any element missing
// from the page is skipped.
QString InterfaceModel::scriptConsole() {
  return QStringLiteral(
      "(function () {\n"
      "  ['n-mod', 'n-test', 'n-ag'].forEach(function (id) {\n"
      "    var el = document.getElementById(id);\n"
      "    if (!el) return;\n"
      "    el.removeAttribute('data-n');\n"
      "    el.textContent = 'indisponível';\n"
      "    el.style.fontSize = '26px';\n"
      "  });\n"
      "  var chip = document.getElementById('chip-testes');\n"
      "  if (chip && chip.lastChild) chip.lastChild.textContent = 'sem medição offline';\n"
      "})();\n");
}

QString InterfaceModel::paginaReserva() {
  return QStringLiteral(
      "<body style='background:#05060a;color:#8b93a7;font:15px system-ui;padding:40px'>"
      "Frontend ausente neste build.</body>");
}

void InterfaceModel::setSecao(const QString& valor) {
  if (const auto s = Secoes::de(valor)) setSecao(*s);
}

void InterfaceModel::setSecao(Secao secao) {
  if (secao_ == secao) return;
  secao_ = secao;
  emit secaoChanged();
}

void InterfaceModel::setSplash(bool valor) {
  // One-way: the splash can only be turned off, and asking to show it again is ignored.
  if (valor || !splash_) return;
  splash_ = false;
  emit splashChanged();
}

void InterfaceModel::setPaleta(bool valor) {
  if (paleta_ == valor) return;
  paleta_ = valor;
  // Every opening starts with an empty search and the first entry highlighted.
  if (paleta_) setBusca(QString());
  emit paletaChanged();
}

void InterfaceModel::setDetalhe(const QString& id) {
  const ModuloApp* m = Catalogo::modulo(id);
  // An unknown id clears the detail rather than keeping the old one.
  const QString novo = m ? m->id : QString();
  if (detalhe_ == novo) return;
  detalhe_ = novo;
  emit detalheChanged();
}

void InterfaceModel::setFiltro(const QString& valor) {
  if (filtro_ == valor) return;
  filtro_ = valor;
  emit filtroChanged();
}

void InterfaceModel::setBusca(const QString& valor) {
  if (busca_ != valor) {
    busca_ = valor;
    emit buscaChanged();
  }
  // The selection returns to 0 even when the search text did not change.
  setSelecionado(0);
}

void InterfaceModel::setSelecionado(int valor) {
  if (selecionado_ == valor) return;
  selecionado_ = valor;
  emit selecionadoChanged();
}

std::vector<Comando> InterfaceModel::filtrados(const QString& busca) const {
  const QString alvo = normalizarBusca(busca);
  // A blank search, after trimming spaces and tabs, returns every command.
  if (alvo.isEmpty()) return comandos_;
  std::vector<Comando> saida;
  for (const Comando& c : comandos_) {
    // Matches a substring of the title or the type, ignoring case: "ferr" finds every "Ferramenta"
    // command.
    if (minusculas(c.titulo).contains(alvo) || minusculas(c.tipo).contains(alvo)) saida.push_back(c);
  }
  return saida;
}

void InterfaceModel::executar(const Comando& comando) {
  // The palette closes first, so an action that opens it again leaves it open.
  setPaleta(false);
  if (comando.acao) comando.acao();
}

QVariantList InterfaceModel::filtradosQml(const QString& busca) const { return lista(filtrados(busca)); }

void InterfaceModel::executar(const QString& id) {
  // An unknown id runs nothing.
  const auto it = std::find_if(comandos_.begin(), comandos_.end(), [&](const Comando& c) { return c.id == id; });
  if (it != comandos_.end()) executar(*it);
}

void InterfaceModel::mostrar(const QString& texto) {
  // Each notice clears only itself: a newer one, even with the same text,
  // keeps its own full time.
  const quint64 geracao = ++geracaoAviso_;
  if (aviso_ != texto) {
    aviso_ = texto;
    emit avisoChanged();
  }
  QTimer::singleShot(duracaoAviso_, this, [this, geracao] {
    // A timer left by an older notice sees a newer generation and leaves the newer notice alone.
    if (geracao != geracaoAviso_ || aviso_.isEmpty()) return;
    aviso_.clear();
    emit avisoChanged();
  });
}

void InterfaceModel::descer() {
  // Clamped to the last row; an empty list keeps the selection at 0.
  const int ultimo = std::max(static_cast<int>(filtrados(busca_).size()) - 1, 0);
  setSelecionado(std::min(selecionado_ + 1, ultimo));
}

void InterfaceModel::selecionar(int indice) {
  // An index outside the filtered list is ignored.
  if (indice < 0 || indice >= static_cast<int>(filtrados(busca_).size())) return;
  setSelecionado(indice);
}

void InterfaceModel::subir() { setSelecionado(std::max(selecionado_ - 1, 0)); }

void InterfaceModel::confirmar() {
  const std::vector<Comando> lista = filtrados(busca_);
  // With no matching command, or a selection out of range, nothing runs.
  if (selecionado_ >= 0 && selecionado_ < static_cast<int>(lista.size()))
    executar(lista[static_cast<std::size_t>(selecionado_)]);
}

void InterfaceModel::abrirFerramenta(const QString& valor) {
  if (workspace_) workspace_->setModulo(valor);
  setSecao(Secao::ferramentas);
  // Opening a tool also closes any module detail.
  setDetalhe(QString());
}

// An empty URL when no front end directory is found.
QUrl InterfaceModel::paginaConsole() const { return FrontendLocal::url().value_or(QUrl()); }

void InterfaceModel::setRelogio(Relogio relogio) {
  relogio_ = std::move(relogio);
  // Emitted so the greeting is read again from the new clock.
  emit saudacaoChanged();
}

}  // namespace kv
