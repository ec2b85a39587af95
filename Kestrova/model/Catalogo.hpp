#pragma once
// The static, read-only content the screens list: the sections of the
// sidebar, the ten modules, the agents, the timeline, the rule cards, the
// synthetic beds and the figures of the today screen.

#include <QString>
#include <optional>
#include <vector>

#include "WorkspaceModel.hpp"

namespace kv {

// The sidebar sections; the value is also the label and the identity.
enum class Secao { hoje, apps, agentes, ferramentas, seguranca, web };

namespace Secoes {

const std::vector<Secao>& todas();  // in sidebar order
QString valor(Secao secao);         // "Hoje" … "Console web"
QString caso(Secao secao);          // "hoje" … "web"
QString icone(Secao secao);         // palette icon name
QString atalho(Secao secao);        // "Ctrl+1" … "Ctrl+6", by sidebar order
std::optional<Secao> de(const QString& valor);

}  // namespace Secoes

// sRGB components in 0…1, opacity 1.
struct Cor {
  double r = 0;
  double g = 0;
  double b = 0;
  bool operator==(const Cor&) const = default;
  QString hex() const;  // "#rrggbb"
};

// A two-colour gradient from the top-leading to the bottom-trailing corner.
struct Gradiente {
  Cor inicio;
  Cor fim;
  bool operator==(const Gradiente&) const = default;
};

struct ModuloApp {
  QString id;
  QString nome;
  QString simbolo;
  Gradiente cores;
  QString categoria;
  int fase = 0;
  QString descricao;
  QString origem;
  std::optional<WorkspaceModel::Modulo> ferramenta;
  bool pacoteSwift = false;
  bool operator==(const ModuloApp&) const = default;
};

namespace Catalogo {

struct Agente {
  QString id;
  QString papel;
  Cor cor;
  QString simbolo;
  bool operator==(const Agente&) const = default;
};

struct Marco {
  QString titulo;
  QString detalhe;
  bool operator==(const Marco&) const = default;
};

struct Regra {
  QString id;
  QString simbolo;
  QString texto;
  bool operator==(const Regra&) const = default;
};

struct Leito {
  QString id;
  QString paciente;
  QString pendencia;
  bool operator==(const Leito&) const = default;
};

struct Cartao {
  QString titulo;
  QString valor;
  QString chip;
  bool operator==(const Cartao&) const = default;
};

struct Etapa {
  int numero = 0;
  QString titulo;
  QString agente;
  bool operator==(const Etapa&) const = default;
};

const std::vector<ModuloApp>& modulos();
const ModuloApp* modulo(const QString& id);  // exact, case-sensitive id
int pacotesSwift();
const std::vector<Agente>& agentes();
// The application version: the build's own, or the configuration's fallback.
QString versao();
const std::vector<Marco>& linhaDoTempo();
const std::vector<Regra>& regras();
const std::vector<Leito>& leitos();
const std::vector<Cartao>& cartoes();
const std::vector<Etapa>& etapas();
// The chips of the module grid, "Todos" first.
const std::vector<QString>& filtros();
// The rows the grid shows under a filter, in catalog order.
std::vector<ModuloApp> filtrados(const QString& filtro);

}  // namespace Catalogo

}  // namespace kv
