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
struct ExcerptFinding;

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
  // The clinical text of the "Texto" editor: what a refused request left to
  // be mended, or a text written there to be sent.
  Q_PROPERTY(QString texto READ texto WRITE setTexto NOTIFY textoChanged)
  // What refused the last text, one row per finding: rotulo, tipo, marcador,
  // inicio, fim (UTF-16 positions in that text). Labels and positions only,
  // never a piece of the text; shown in this window and nowhere else.
  Q_PROPERTY(kv::ModeloLista* achados READ achados CONSTANT)
  // The spans to mark ({inicio, fim}): the findings while the editor still
  // holds the very text they were found in, none once it was changed.
  Q_PROPERTY(QVariantList marcas READ marcas NOTIFY marcasChanged)
  // The findings were replaced by markers and the text before can come back.
  Q_PROPERTY(bool podeDesfazer READ podeDesfazer NOTIFY podeDesfazerChanged)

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
  QString texto() const { return texto_; }
  void setTexto(const QString& valor);
  ModeloLista* achados() const { return achados_; }
  QVariantList marcas() const;
  bool podeDesfazer() const { return podeDesfazer_; }
  // The flow a text sent from the editor opens: the one its refused request asked for.
  const std::string& definicaoDoTexto() const { return definicaoDoTexto_; }

  // The ticked consent box is the consent: nothing else makes one.
  void abrir(const std::string& definitionID, const std::string& texto, bool consentimento);
  Q_INVOKABLE void aprovarPasso();
  void recusarPasso();
  // Each finding's span in the editor becomes its marker. Sends nothing and
  // records nothing: the changed text still needs consent and approval.
  Q_INVOKABLE void trocarAchadosPorMarcadores();
  // The text (and its findings) from before the replacement.
  Q_INVOKABLE void desfazerTroca();
  // A reply of the command field that changes no run.
  void responder(Resposta resposta);
  // A line that opened no run leaves the one shown as the older one.
  void marcarComoAnterior();
  // Rebuilds the run panel; tells the screens only when it changed.
  void atualizarPainel();

  // The real, sandboxed run takes an approval when this answers true; it then
  // moves the run through the engine's paths below. Unset or false: the step
  // becomes a local draft, as always.
  using AprovacaoReal = std::function<bool()>;
  void setAprovacaoReal(AprovacaoReal aprovacao) { aprovacaoReal_ = std::move(aprovacao); }
  // The step awaiting approval starts running.
  void marcarExecutando();
  // The running step ends with this output (its draft) or fails with this
  // message; a step not yet started fails too, so a refusal starts nothing.
  void concluirPasso(std::string saida);
  void falharPasso(std::string mensagem);
  // A failed run awaits the approval of the step it stopped at again.
  bool retomar();

 signals:
  void transcricaoChanged();
  void faseChanged();
  void painelChanged();
  void textoChanged();
  void marcasChanged();
  void podeDesfazerChanged();

 private:
  struct Estado;

  void mostrarFase();
  void guardarAchados(std::string analisado, std::vector<ExcerptFinding> achados);
  void setPodeDesfazer(bool valor);

  Registro registrar_;
  Segredos segredos_;
  AprovacaoReal aprovacaoReal_;
  std::unique_ptr<Estado> estado_;
  Resposta transcricao_;
  QString fase_;
  PainelFluxo painel_;
  ModeloLista* passos_;  // a child
  bool fluxoAnterior_ = false;
  QString texto_;
  ModeloLista* achados_;  // a child
  std::string definicaoDoTexto_ = "planejar-implementar-revisar";
  bool podeDesfazer_ = false;
};

}  // namespace kv
