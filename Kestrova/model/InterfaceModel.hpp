#pragma once
// The navigation state of the one workspace window: the section shown, the
// opening screen, the command palette with its search and selection, the
// module drawer, the grid filter and the short-lived notice. Set once from
// the environment at construction; nothing of it is persisted.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QDateTime>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <vector>

#include "Catalogo.hpp"
#include "ModeloLista.hpp"

namespace kv {

class WorkspaceModel;

// One palette entry.
struct Comando {
  QString id;  // a fresh random UUID per entry
  QString titulo;
  QString tipo;
  QString simbolo;
  std::function<void()> acao;
  // The keyboard shortcut that does the same ("Ctrl+1" …); empty when none.
  QString atalho = {};
};

class InterfaceModel : public QObject {
  Q_OBJECT

  // The section's value ("Hoje" … "Console web"); an unknown value is ignored.
  Q_PROPERTY(QString secao READ secao WRITE setSecao NOTIFY secaoChanged)
  // Goes from true to false once; setting it back to true is ignored.
  Q_PROPERTY(bool splash READ splash WRITE setSplash NOTIFY splashChanged)
  Q_PROPERTY(bool paleta READ paleta WRITE setPaleta NOTIFY paletaChanged)
  // The id of the module whose drawer is open; empty when none.
  Q_PROPERTY(QString detalhe READ detalhe WRITE setDetalhe NOTIFY detalheChanged)
  Q_PROPERTY(QVariantMap moduloDetalhe READ moduloDetalhe NOTIFY detalheChanged)
  Q_PROPERTY(QString filtro READ filtro WRITE setFiltro NOTIFY filtroChanged)
  Q_PROPERTY(QVariantList modulosFiltrados READ modulosFiltrados NOTIFY filtroChanged)
  // The notice at the top of the window; empty when none.
  Q_PROPERTY(QString aviso READ aviso NOTIFY avisoChanged)

  // The palette: its search text, the highlighted index and the entries shown.
  Q_PROPERTY(QString busca READ busca WRITE setBusca NOTIFY buscaChanged)
  Q_PROPERTY(int selecionado READ selecionado NOTIFY selecionadoChanged)
  Q_PROPERTY(QVariantList resultados READ resultados NOTIFY buscaChanged)
  // The same entries as a list model (comandoId, titulo, tipo, simbolo, atalho) for the palette's view.
  Q_PROPERTY(kv::ModeloLista* resultadosModelo READ resultadosModelo CONSTANT)

  // "Bom dia, Helena · sábado, 12 de dezembro", from the clock.
  Q_PROPERTY(QString saudacao READ saudacao NOTIFY saudacaoChanged)

  Q_PROPERTY(QVariantList secoes READ secoes CONSTANT)
  Q_PROPERTY(QVariantList modulos READ modulos CONSTANT)
  Q_PROPERTY(QVariantList agentes READ agentes CONSTANT)
  Q_PROPERTY(QVariantList linhaDoTempo READ linhaDoTempo CONSTANT)
  Q_PROPERTY(QVariantList regras READ regras CONSTANT)
  Q_PROPERTY(QVariantList leitos READ leitos CONSTANT)
  Q_PROPERTY(QVariantList cartoes READ cartoes CONSTANT)
  Q_PROPERTY(QVariantList etapas READ etapas CONSTANT)
  Q_PROPERTY(QStringList filtros READ filtros CONSTANT)
  Q_PROPERTY(QVariantList comandos READ comandosQml CONSTANT)
  Q_PROPERTY(int pacotesSwift READ pacotesSwift CONSTANT)
  Q_PROPERTY(QString versao READ versao CONSTANT)
  // The script that replaces the console page's unmeasured figures.
  Q_PROPERTY(QString scriptConsole READ scriptConsole CONSTANT)
  Q_PROPERTY(QString paginaReserva READ paginaReserva CONSTANT)

 public:
  using Relogio = std::function<QDateTime()>;

  // Reads the environment of the process.
  explicit InterfaceModel(WorkspaceModel* workspace, QObject* parent = nullptr);
  // Reads the given environment instead, once.
  InterfaceModel(WorkspaceModel* workspace, const QProcessEnvironment& ambiente, QObject* parent = nullptr);

  QString secao() const { return Secoes::valor(secao_); }
  Secao secaoAtual() const { return secao_; }
  bool splash() const { return splash_; }
  bool paleta() const { return paleta_; }
  QString detalhe() const { return detalhe_; }
  QVariantMap moduloDetalhe() const;
  QString filtro() const { return filtro_; }
  QVariantList modulosFiltrados() const;
  QString aviso() const { return aviso_; }
  QString busca() const { return busca_; }
  int selecionado() const { return selecionado_; }
  QVariantList resultados() const;
  ModeloLista* resultadosModelo() const { return resultadosModelo_; }
  QString saudacao() const;

  QVariantList secoes() const;
  QVariantList modulos() const;
  QVariantList agentes() const;
  QVariantList linhaDoTempo() const;
  QVariantList regras() const;
  QVariantList leitos() const;
  QVariantList cartoes() const;
  QVariantList etapas() const;
  QStringList filtros() const;
  QVariantList comandosQml() const;
  int pacotesSwift() const { return Catalogo::pacotesSwift(); }
  QString versao() const { return Catalogo::versao(); }
  static QString scriptConsole();
  static QString paginaReserva();

  void setSecao(const QString& valor);
  void setSecao(Secao secao);
  void setSplash(bool valor);
  void setPaleta(bool valor);
  // An id outside the catalog closes the drawer.
  void setDetalhe(const QString& id);
  void setFiltro(const QString& valor);
  void setBusca(const QString& valor);

  const std::vector<Comando>& comandos() const { return comandos_; }
  // The entries whose lower-cased title or kind contains the trimmed,
  // lower-cased search; every entry when it is blank.
  std::vector<Comando> filtrados(const QString& busca) const;
  void executar(const Comando& comando);

  Q_INVOKABLE QVariantList filtradosQml(const QString& busca) const;
  // Runs the entry with that id; an unknown id does nothing.
  Q_INVOKABLE void executar(const QString& id);
  Q_INVOKABLE void mostrar(const QString& texto);
  // The palette's keys: down, up and return in the search field.
  Q_INVOKABLE void descer();
  Q_INVOKABLE void subir();
  Q_INVOKABLE void confirmar();
  // The pointer over a row highlights it: one highlight, whichever moved last.
  // An index outside the entries shown is ignored.
  Q_INVOKABLE void selecionar(int indice);
  // The drawer's "Abrir …": that tool, the tools section, no drawer.
  Q_INVOKABLE void abrirFerramenta(const QString& valor);
  // The web console's entry page; empty when there is none.
  Q_INVOKABLE QUrl paginaConsole() const;

  void setRelogio(Relogio relogio);
  void setDuracaoAviso(std::chrono::milliseconds duracao) { duracaoAviso_ = duracao; }

  static QString saudacaoEm(const QDateTime& quando);

 signals:
  void secaoChanged();
  void splashChanged();
  void paletaChanged();
  void detalheChanged();
  void filtroChanged();
  void avisoChanged();
  void buscaChanged();
  void selecionadoChanged();
  void saudacaoChanged();

 private:
  void aplicarAmbiente(const QProcessEnvironment& ambiente);
  void montarComandos();
  void setSelecionado(int valor);

  WorkspaceModel* workspace_;
  Secao secao_ = Secao::hoje;
  bool splash_ = true;
  bool paleta_ = false;
  QString detalhe_;
  QString filtro_ = QStringLiteral("Todos");
  QString aviso_;
  QString busca_;
  int selecionado_ = 0;
  std::vector<Comando> comandos_;
  ModeloLista* resultadosModelo_;  // a child
  Relogio relogio_;
  QTimer minuto_;
  std::chrono::milliseconds duracaoAviso_{3200};
  quint64 geracaoAviso_ = 0;
};

}  // namespace kv
