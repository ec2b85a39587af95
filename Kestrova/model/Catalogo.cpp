/*
 * Holds the fixed tables the screens read. Each table is a function-local static built on its
 * first call and handed out by reference, so a pointer or reference into it stays valid for the
 * rest of the program. The section helpers turn the Secao enum into a label, a lowercase key, an
 * icon name and a shortcut, and Secoes::de maps a label back to its enum. Module lookups and
 * filters walk modulos() in order. cartoes() and linhaDoTempo() compute some entries from
 * pacotesSwift() and versao() on their first call, and those values then stay fixed.
 */
#include "Catalogo.hpp"

#include <algorithm>
#include <cmath>

#include "ModeloComum.hpp"
#include "kv/core/config.hpp"

namespace kv {

namespace {

using M = WorkspaceModel::Modulo;

}  // namespace

// This order sets the sidebar and the shortcut numbers, and it is the order Secoes::de searches.
const std::vector<Secao>& Secoes::todas() {
  static const std::vector<Secao> lista = {Secao::hoje,        Secao::apps,      Secao::agentes,
                                           Secao::ferramentas, Secao::seguranca, Secao::web};
  return lista;
}

// The label is also the identity: Secoes::de compares text against exactly these strings, accents
// included.
QString Secoes::valor(Secao secao) {
  switch (secao) {
    case Secao::hoje: return QStringLiteral("Hoje");
    case Secao::apps: return QStringLiteral("Apps");
    case Secao::agentes: return QStringLiteral("Agentes");
    case Secao::ferramentas: return QStringLiteral("Ferramentas");
    case Secao::seguranca: return QStringLiteral("Segurança");
    case Secao::web: return QStringLiteral("Console web");
  }
  // Reached only for a value outside the six enumerators, such as a cast integer; callers then get
  // an empty string.
  return {};
}

// Plain ASCII lowercase keys, so "seguranca" has no cedilla, unlike its label.
QString Secoes::caso(Secao secao) {
  switch (secao) {
    case Secao::hoje: return QStringLiteral("hoje");
    case Secao::apps: return QStringLiteral("apps");
    case Secao::agentes: return QStringLiteral("agentes");
    case Secao::ferramentas: return QStringLiteral("ferramentas");
    case Secao::seguranca: return QStringLiteral("seguranca");
    case Secao::web: return QStringLiteral("web");
  }
  return {};
}

QString Secoes::icone(Secao secao) {
  switch (secao) {
    case Secao::hoje: return QStringLiteral("house");
    case Secao::apps: return QStringLiteral("square.grid.2x2");
    case Secao::agentes: return QStringLiteral("cpu");
    case Secao::ferramentas: return QStringLiteral("wrench.and.screwdriver");
    case Secao::seguranca: return QStringLiteral("checkmark.shield");
    case Secao::web: return QStringLiteral("globe");
  }
  return {};
}

// The number is the section's index in todas() plus one. For example, seguranca sits at index 4
// and gets "Ctrl+5".
QString Secoes::atalho(Secao secao) {
  const auto& ordem = todas();
  const auto posicao = std::find(ordem.begin(), ordem.end(), secao) - ordem.begin();
  return QStringLiteral("Ctrl+%1").arg(posicao + 1);
}

// A linear, case-sensitive match against valor(). "Hoje" finds hoje, but "hoje" (the caso key)
// returns nullopt.
std::optional<Secao> Secoes::de(const QString& valorTexto) {
  for (Secao secao : todas()) {
    if (valor(secao) == valorTexto) return secao;
  }
  return std::nullopt;
}

// Each channel is clamped to 0…1, scaled to 255, rounded and written as two lowercase hex digits.
// For {0.388, 0.4, 0.945}: 98.94→99→"63", 102→"66", 240.975→241→"f1", giving "#6366f1". Values
// above 1 become "ff" and negative ones become "00".
QString Cor::hex() const {
  auto canal = [](double v) {
    const int n = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0'));
  };
  return QLatin1Char('#') + canal(r) + canal(g) + canal(b);
}

// Fields run in ModuloApp order: id, nome, simbolo, gradient, categoria, fase, descricao, origem,
// the workspace tool (nullopt when the module opens none) and pacoteSwift. Of the ten, only the
// last two have pacoteSwift false.
const std::vector<ModuloApp>& Catalogo::modulos() {
  static const std::vector<ModuloApp> lista = {
      {"core",
       "KVCore",
       "cpu",
       {{0.388, 0.4, 0.945}, {0.231, 0.51, 0.965}},
       "Base",
       1,
       "Chaveiro do sistema, auditoria hash-encadeada SHA-256, aprovação humana, tema, config e logs.",
       "Workflow + Halcyra",
       std::nullopt,
       true},
      {"rec",
       "Prontuário",
       "doc.text",
       {{0.063, 0.725, 0.506}, {0.02, 0.588, 0.412}},
       "Clínico",
       2,
       "KVClinicalRecord: modelos, ports, ciclo de vida e storage do prontuário local. MV só leitura.",
       "HalcyraClinicalRecordCore",
       M::clinico,
       true},
      {"guard",
       "Guards",
       "checkmark.shield",
       {{0.961, 0.62, 0.043}, {0.918, 0.345, 0.047}},
       "Clínico",
       2,
       "KVClinicalGuards: dose por peso com teto, auditoria de nota, desidentificação antes de qualquer agente.",
       "Halcyra + VantelHealthCore",
       M::clinico,
       true},
      {"web",
       "Navegador",
       "globe",
       {{0.055, 0.647, 0.914}, {0.145, 0.388, 0.922}},
       "Base",
       1,
       "KVBrowser: Qt WebEngine em contêiner efêmero e bloqueio de rastreadores.",
       "Halcyra",
       M::navegador,
       true},
      {"bot",
       "Agentes",
       "brain",
       {{0.659, 0.333, 0.969}, {0.486, 0.227, 0.929}},
       "Agentes",
       3,
       "KVAgents: roteador de comandos e fluxo planejar → implementar → revisar, com aprovação a cada passo.",
       "Vantel Workflow",
       M::fluxo,
       true},
      {"dev",
       "Studio",
       "chevron.left.forwardslash.chevron.right",
       {{0.133, 0.827, 0.933}, {0.031, 0.569, 0.698}},
       "Studio",
       3,
       "KVDevKit: blueprint em memória, ProjectDiff e plano de verificação. Nada grava no disco sem revisão.",
       "Vantel Swift",
       M::studio,
       true},
      {"rem",
       "Remoto",
       "iphone",
       {{0.957, 0.247, 0.369}, {0.745, 0.071, 0.235}},
       "Remoto",
       4,
       "KVRemote: listener só em localhost, token fora da URL e da tela, trava após oito falhas.",
       "Vantel Remote",
       M::remoto,
       true},
      {"console",
       "Console",
       "terminal",
       {{0.392, 0.455, 0.545}, {0.2, 0.255, 0.333}},
       "Base",
       5,
       "KVConsole: serve o frontend e as APIs só em 127.0.0.1. Não publica OTA e não grava no MV.",
       "Kestrova",
       std::nullopt,
       true},
      {"media",
       "Imagem & ECO",
       "waveform.path.ecg",
       {{0.937, 0.267, 0.267}, {0.725, 0.11, 0.11}},
       "Clínico",
       6,
       "KVMedia (planejado): viewer, cines, PACS.",
       "Halcyra",
       std::nullopt,
       false},
      {"tele",
       "Telemedicina",
       "video",
       {{0.918, 0.702, 0.031}, {0.792, 0.541, 0.016}},
       "Clínico",
       6,
       "KVTelemed (planejado): chamadas e plantões.",
       "Halcyra",
       std::nullopt,
       false},
  };
  return lista;
}

// Returns a pointer into the static table, valid for the program's lifetime, or nullptr when no id
// matches.
const ModuloApp* Catalogo::modulo(const QString& id) {
  for (const ModuloApp& m : modulos()) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// Counts the modules whose pacoteSwift flag is set, which is 8 with this table.
int Catalogo::pacotesSwift() {
  int n = 0;
  for (const ModuloApp& m : modulos()) n += m.pacoteSwift ? 1 : 0;
  return n;
}

// The three agents. Each etapas() entry names its agent by one of these ids.
const std::vector<Catalogo::Agente>& Catalogo::agentes() {
  static const std::vector<Agente> lista = {
      {"Cursor", "Escreve e refatora, em branch e com backup", {0.231, 0.51, 0.965}, "pencil.and.outline"},
      {"Copilot", "Revisão, testes e segurança", {0.659, 0.333, 0.969}, "eye"},
      {"Grok Bot", "Orquestra e relata", {0.063, 0.725, 0.506}, "sparkles"},
  };
  return lista;
}

// A non-empty build macro wins. An empty macro, or none at all, falls back to the configuration's
// version.
QString Catalogo::versao() {
#ifdef KESTROVA_VERSION
  const QString daBuild = QStringLiteral(KESTROVA_VERSION);
  if (!daBuild.isEmpty()) return daBuild;
#endif
  return qs(KestrovaConfig::version);
}

// versao() is read once, when this list is first built.
const std::vector<Catalogo::Marco>& Catalogo::linhaDoTempo() {
  static const std::vector<Marco> lista = {
      {"Plano de arquitetura", "PLANO.md"},
      {"Monorepo macOS 0.1.0", "git.halcyra.local/clinica/kestrova (privado)"},
      {"Console local", "KVConsole em 127.0.0.1:8790"},
      {"App Linux " + versao(), "branch main · sem publicar"},
      {"Ligação ao Halcyra", "planejada · aguarda seu \"sim\""},
  };
  return lista;
}

// The rule cards: title, icon name and text, shown as given.
const std::vector<Catalogo::Regra>& Catalogo::regras() {
  static const std::vector<Regra> lista = {
      {"MV somente leitura", "lock", "Nada é salvo, assinado ou prescrito pelo app. Colar no MV é manual."},
      {"Sem dados reais de paciente", "person.crop.circle.badge.xmark",
       "Código, git, testes, logs e IA só com dados sintéticos."},
      {"Desidentificar antes de IA", "eye.slash",
       "Só texto desidentificado e com consentimento atravessa para os agentes."},
      {"Segredos no chaveiro do sistema", "key", "Senhas nunca em chat. Token remoto só na memória."},
      {"Aprovação humana", "hand.raised", "Publicar OTA, App Store ou apagar exige o seu \"sim\"."},
      {"Números sem invenção", "number", "Sem fonte medida, o app mostra \"indisponível\"."},
  };
  return lista;
}

// Synthetic beds only, with placeholder patient names.
const std::vector<Catalogo::Leito>& Catalogo::leitos() {
  static const std::vector<Leito> lista = {
      {"Leito A", "Paciente Exemplo 1", "Evolução pendente"},
      {"Leito B", "Paciente Exemplo 2", "Passômetro pronto"},
      {"Leito C", "Paciente Exemplo 3", "Revisar prescrição (no MV)"},
      {"Leito D", "Paciente Exemplo 4", "Sem pendências"},
  };
  return lista;
}

// Only the first figure is computed: pacotesSwift() becomes "8" here. The others are fixed text.
const std::vector<Catalogo::Cartao>& Catalogo::cartoes() {
  static const std::vector<Cartao> lista = {
      {"Módulos C++", QString::number(pacotesSwift()), "no catálogo do app"},
      {"Testes do pacote", "indisponível", "rode scripts/verificar.sh"},
      {"Agentes ativos", "indisponível", "sem telemetria neste computador"},
      {"MV", "Só leitura", "bloqueio ativo"},
  };
  return lista;
}

const std::vector<Catalogo::Etapa>& Catalogo::etapas() {
  static const std::vector<Etapa> lista = {
      {1, "Planejar", "Cursor"},
      {2, "Implementar", "Cursor"},
      {3, "Revisar", "Copilot"},
  };
  return lista;
}

const std::vector<QString>& Catalogo::filtros() {
  static const std::vector<QString> lista = {"Todos", "Clínico", "Agentes", "Base", "Studio", "Remoto"};
  return lista;
}

std::vector<ModuloApp> Catalogo::filtrados(const QString& filtro) {
  std::vector<ModuloApp> lista;
  for (const ModuloApp& m : modulos()) {
    if (filtro == QStringLiteral("Todos") || m.categoria == filtro) lista.push_back(m);
  }
  return lista;
}

}  // namespace kv
