#pragma once
// The real run of an approved step: "Executar agentes de verdade", off at
// start and held in memory for the window's life. Off, nothing here acts and
// the flow tool drafts locally as always. On, approving prepares the step
// (its own excerpt, the handoff plan, the vetted command line), starts the
// agent's tool in the sandbox on a thread of its own and brings its lines,
// notices and audit events to the UI thread in batches, so that neither a
// long run nor a flood of output ever holds the window. The step's draft is
// the tool's final answer; what it wrote is kept in memory for the run panel.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ModeloComum.hpp"
#include "Resposta.hpp"
#include "kv/sandbox/sandbox_session.hpp"

namespace kv {

class AreaTransferencia;
class FerramentaFluxo;
class ProvedoresAgentes;
namespace sandbox {
class SandboxedAgentRunner;
}

// The run's last lines for a list view, told as rows added at the end and
// rows dropped at the start, so that a view keeps what it drew and no script
// array is rebuilt while a tool floods its output.
class ModeloLinhas : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("As linhas vêm da execução dos agentes.")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  ModeloLinhas(int limite, QObject* parent) : QAbstractListModel(parent), limite_(limite) {}
  int rowCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : count(); }
  QVariant data(const QModelIndex& indice, int papel) const override;
  QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "texto"}}; }
  int count() const { return static_cast<int>(linhas_.size()); }
  const std::deque<QString>& linhas() const { return linhas_; }
  // Adds at the end; answers how many of the oldest gave way.
  int acrescentar(std::vector<QString> novas);
  void limpar();

 signals:
  void countChanged();

 private:
  int limite_;
  std::deque<QString> linhas_;
};

class ExecucaoAgentes : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Só o workspace cria a execução dos agentes.")
  Q_PROPERTY(bool ativa READ ativa WRITE setAtiva NOTIFY ativaChanged)
  // The six tools in agent order: agente, titulo, executavel, instalada, caminho.
  Q_PROPERTY(QVariantList ferramentas READ ferramentas NOTIFY ambienteChanged)
  // Why the sandbox cannot run here and what to install; empty when it can.
  Q_PROPERTY(QString sandbox READ sandbox NOTIFY ambienteChanged)
  // The sandbox was tried on this machine (the answer above is final).
  Q_PROPERTY(bool verificado READ verificado NOTIFY ambienteChanged)
  // The project folder copied into the working copy; empty: an empty one.
  Q_PROPERTY(QString pasta READ pasta WRITE setPasta NOTIFY pastaChanged)
  // While the switch is on and a step awaits: agente, pasta, destino, hosts.
  Q_PROPERTY(QVariantMap cartao READ cartao NOTIFY cartaoChanged)
  Q_PROPERTY(bool executando READ executando NOTIFY executandoChanged)
  // The switch is on and the run failed: "Tentar de novo" resumes it.
  Q_PROPERTY(bool podeRetomar READ podeRetomar NOTIFY cartaoChanged)
  // The last lines of the run (standard output and error), oldest first.
  Q_PROPERTY(kv::ModeloLinhas* linhas READ modeloLinhas CONSTANT)
  // Lines the panel no longer keeps.
  Q_PROPERTY(int descartadas READ descartadas NOTIFY linhasChanged)
  // The invocation's public description and every refused connection. Its
  // own signal: the panel makes its rows again on each change, and lines
  // arrive many times a second.
  Q_PROPERTY(QStringList avisos READ avisos NOTIFY avisosChanged)
  // What the tool wrote: caminho, mudanca, binario; and the unified diff.
  Q_PROPERTY(QVariantList arquivos READ arquivos NOTIFY resultadoChanged)
  Q_PROPERTY(QString diff READ diff NOTIFY resultadoChanged)
  // Its first characters, what the panel draws; the copy takes it whole.
  Q_PROPERTY(QString diffVisivel READ diffVisivel NOTIFY resultadoChanged)
  // The answer of the copy action.
  Q_PROPERTY(kv::Resposta copia READ copia NOTIFY copiaChanged)

 public:
  using Segredos = std::function<std::vector<std::string>()>;

  // Lines and notices the panel keeps; each line is cut to a bounded length.
  static constexpr int limiteLinhas = 500;
  static constexpr int limiteAvisos = 50;
  static constexpr qsizetype limiteLinha = 2000;
  static constexpr int intervaloMs = 50;
  static constexpr qsizetype limiteDiffVisivel = 20000;
  // A step's output becomes the next step's prompt, one argument of its
  // command line: the tool's answer is kept up to this many bytes.
  static constexpr std::size_t limiteResposta = std::size_t{64} << 10;

  // Where tools are looked up and how the sandbox is set; tests move them.
  struct Configuracao {
    sandbox::SandboxSettings ajustes;
    std::optional<std::string> caminhoBusca;  // absent: this process's PATH
    double limiteSegundos = sandbox::defaultTimeoutSeconds;
  };

  ExecucaoAgentes(FerramentaFluxo* fluxo, ProvedoresAgentes* provedores, Registro registrar, Segredos segredos,
                  QObject* parent = nullptr);
  // Cancels a run still going and waits for its sandbox to end.
  ~ExecucaoAgentes() override;

  bool ativa() const { return ativa_; }
  void setAtiva(bool valor);
  QVariantList ferramentas() const { return ferramentas_; }
  QString sandbox() const { return sandbox_; }
  bool verificado() const { return verificado_; }
  QString pasta() const { return pasta_; }
  void setPasta(const QString& valor);
  QVariantMap cartao() const { return cartao_; }
  bool executando() const { return executando_; }
  bool podeRetomar() const;
  ModeloLinhas* modeloLinhas() const { return linhas_; }
  QStringList linhas() const { return {linhas_->linhas().begin(), linhas_->linhas().end()}; }
  int descartadas() const { return descartadas_; }
  QStringList avisos() const { return avisos_; }
  QVariantList arquivos() const { return arquivos_; }
  QString diff() const { return diff_; }
  QString diffVisivel() const;
  Resposta copia() const { return copia_; }

  void configurar(Configuracao configuracao);
  void usarAreaTransferencia(std::shared_ptr<AreaTransferencia> area);

  // Looks the tools up again and tries the sandbox here (off the UI thread).
  Q_INVOKABLE void verificarAmbiente();
  // From the folder chooser.
  Q_INVOKABLE void escolherPasta(const QUrl& pasta);
  Q_INVOKABLE void limparPasta() { setPasta(QString()); }
  Q_INVOKABLE void cancelarPasso();
  // "Tentar de novo" and "/fluxo retomar": false when the switch is off.
  Q_INVOKABLE bool retomar();
  Q_INVOKABLE void copiarDiff();

  // The flow tool's approval hook: true when the real run took it.
  bool aprovar();
  // The lines, notices and events the run has sent so far, now (the timer
  // does it every intervaloMs).
  void drenar();

 signals:
  void ativaChanged();
  void ambienteChanged();
  void pastaChanged();
  void cartaoChanged();
  void executandoChanged();
  void linhasChanged();
  void avisosChanged();
  void resultadoChanged();
  void copiaChanged();

 private:
  struct Ponte;

  void atualizarCartao();
  void recusar(const std::string& mensagem);
  void setExecutando(bool valor);
  void limparSaida();
  void receberSonda(std::optional<std::string> motivo);

  QPointer<FerramentaFluxo> fluxo_;
  ProvedoresAgentes* provedores_;
  Registro registrar_;
  Segredos segredos_;
  Configuracao configuracao_;
  std::shared_ptr<AreaTransferencia> area_;

  bool ativa_ = false;
  QVariantList ferramentas_;
  QString sandbox_;
  bool verificado_ = false;
  QString pasta_;
  QVariantMap cartao_;
  bool executando_ = false;
  std::size_t numeroPasso_ = 0;
  QString agentePasso_;
  ModeloLinhas* linhas_;  // a child
  int descartadas_ = 0;
  QStringList avisos_;
  QVariantList arquivos_;
  QString diff_;
  Resposta copia_;

  QTimer lote_;
  std::shared_ptr<Ponte> ponte_;
  std::unique_ptr<sandbox::SandboxedAgentRunner> executor_;
  std::jthread trabalho_;
  std::jthread sonda_;
};

}  // namespace kv
