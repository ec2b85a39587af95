#pragma once
// The approval-gated workflow: opening a run through the privacy boundary,
// approving the step that waits, refusing it, the reply line and the phase,
// and the run panel (the excerpt that crossed, each step, the handoff).

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModeloComum.hpp"
#include "ModeloLista.hpp"
#include "PainelFluxo.hpp"
#include "Resposta.hpp"

namespace kv {

struct WorkflowRun;
class GuardedExcerpt;

class FerramentaFluxo : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Só o workspace cria o fluxo.")
  Q_PROPERTY(kv::Resposta transcricao READ transcricao NOTIFY transcricaoChanged)
  Q_PROPERTY(QString fase READ fase NOTIFY faseChanged)
  Q_PROPERTY(bool temFluxo READ temFluxo NOTIFY painelChanged)
  Q_PROPERTY(QString titulo READ titulo NOTIFY painelChanged)
  Q_PROPERTY(QString trecho READ trecho NOTIFY painelChanged)
  Q_PROPERTY(QString destino READ destino NOTIFY painelChanged)
  // Set while the run shown is older than the last request.
  Q_PROPERTY(QString aviso READ aviso NOTIFY painelChanged)
  Q_PROPERTY(QVariantMap entrega READ entrega NOTIFY painelChanged)
  // One row per step: numero, titulo, agente, capacidade, capacidadeRotulo,
  // estado, aguardando, prompt, saida.
  Q_PROPERTY(kv::ModeloLista* passos READ passos CONSTANT)

 public:
  // `segredos`: the texts no screen may draw (the remote token while there is one).
  using Segredos = std::function<std::vector<std::string>()>;

  FerramentaFluxo(Registro registrar, Segredos segredos, QObject* parent = nullptr);
  ~FerramentaFluxo() override;

  Resposta transcricao() const { return transcricao_; }
  QString fase() const { return fase_; }
  bool temFluxo() const { return painel_.temFluxo; }
  QString titulo() const { return painel_.titulo; }
  QString trecho() const { return painel_.trecho; }
  QString destino() const { return painel_.destino; }
  QString aviso() const { return painel_.aviso; }
  QVariantMap entrega() const { return painel_.entrega; }
  ModeloLista* passos() const { return passos_; }
  const PainelFluxo& painel() const { return painel_; }
  const std::optional<WorkflowRun>& fluxo() const;

  // The ticked consent box is the consent: nothing else makes one.
  void abrir(const std::string& definitionID, const std::string& texto, bool consentimento);
  Q_INVOKABLE void aprovarPasso();
  void recusarPasso();
  // A reply of the command field that changes no run.
  void responder(Resposta resposta);
  // A line that opened no run leaves the one shown as the older one.
  void marcarComoAnterior();
  // Rebuilds the run panel; tells the screens only when it changed.
  void atualizarPainel();

 signals:
  void transcricaoChanged();
  void faseChanged();
  void painelChanged();

 private:
  struct Estado;

  void mostrarFase();

  Registro registrar_;
  Segredos segredos_;
  std::unique_ptr<Estado> estado_;
  Resposta transcricao_;
  QString fase_;
  PainelFluxo painel_;
  ModeloLista* passos_;  // a child
  bool fluxoAnterior_ = false;
};

}  // namespace kv
