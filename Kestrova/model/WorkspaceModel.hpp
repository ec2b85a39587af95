#pragma once
// The one application model: every text and switch the screens show and edit,
// the current workflow run, the remote listener with its secret store and the
// in-memory audit trail. Every user action enters through one of its
// operations on the UI thread; nothing is written to disk.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "PainelAuditoria.hpp"
#include "PainelFluxo.hpp"
#include "PainelRemoto.hpp"
#include "TipoResposta.hpp"
#include "kv/core/audit_log.hpp"

namespace kv {

struct WorkflowRun;
class MemorySecretStore;

class WorkspaceModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString modulo READ modulo WRITE setModulo NOTIFY moduloChanged)
  Q_PROPERTY(QString peso READ peso WRITE setPeso NOTIFY pesoChanged)
  Q_PROPERTY(QString dosePorKg READ dosePorKg WRITE setDosePorKg NOTIFY dosePorKgChanged)
  Q_PROPERTY(QString doseMaxima READ doseMaxima WRITE setDoseMaxima NOTIFY doseMaximaChanged)
  Q_PROPERTY(QString resultadoDose READ resultadoDose NOTIFY resultadoDoseChanged)
  Q_PROPERTY(QString nota READ nota WRITE setNota NOTIFY notaChanged)
  Q_PROPERTY(QString auditoriaNota READ auditoriaNota NOTIFY auditoriaNotaChanged)
  Q_PROPERTY(QString textoBruto READ textoBruto WRITE setTextoBruto NOTIFY textoBrutoChanged)
  Q_PROPERTY(QString textoLimpo READ textoLimpo NOTIFY textoLimpoChanged)
  Q_PROPERTY(QString mvMensagem READ mvMensagem NOTIFY mvMensagemChanged)
  Q_PROPERTY(QString comando READ comando WRITE setComando NOTIFY comandoChanged)
  Q_PROPERTY(QString transcricao READ transcricao NOTIFY transcricaoChanged)
  Q_PROPERTY(QString fase READ fase NOTIFY faseChanged)
  Q_PROPERTY(QString briefing READ briefing WRITE setBriefing NOTIFY briefingChanged)
  Q_PROPERTY(QString studio READ studio NOTIFY studioChanged)
  Q_PROPERTY(QString endereco READ endereco WRITE setEndereco NOTIFY enderecoChanged)
  Q_PROPERTY(QString navegacao READ navegacao NOTIFY navegacaoChanged)
  Q_PROPERTY(QString remoto READ remoto NOTIFY remotoChanged)
  Q_PROPERTY(bool aprovarRemoto READ aprovarRemoto WRITE setAprovarRemoto NOTIFY aprovarRemotoChanged)
  Q_PROPERTY(bool autorizaTrecho READ autorizaTrecho WRITE setAutorizaTrecho NOTIFY autorizaTrechoChanged)
  // The tool values in their order ("Clínico", "Fluxo", "Studio", "Navegador", "Remoto").
  Q_PROPERTY(QStringList modulos READ modulos CONSTANT)
  // The statement the consent switch is labelled with.
  Q_PROPERTY(QString declaracaoConsentimento READ declaracaoConsentimento CONSTANT)
  // The run panel of the flow tool: a read-only view of the current run (PainelFluxo.hpp).
  Q_PROPERTY(bool painelTemFluxo READ painelTemFluxo NOTIFY painelChanged)
  Q_PROPERTY(QString painelTitulo READ painelTitulo NOTIFY painelChanged)
  Q_PROPERTY(QString painelTrecho READ painelTrecho NOTIFY painelChanged)
  Q_PROPERTY(QString painelDestino READ painelDestino NOTIFY painelChanged)
  Q_PROPERTY(QString painelAviso READ painelAviso NOTIFY painelChanged)
  Q_PROPERTY(QVariantList painelPassos READ painelPassos NOTIFY painelChanged)
  Q_PROPERTY(QVariantMap painelEntrega READ painelEntrega NOTIFY painelChanged)
  // The remote tool's badge and its "Copiar token" control (PainelRemoto.hpp).
  Q_PROPERTY(kv::PainelRemoto* painelRemoto READ painelRemoto CONSTANT)
  // The kind of each reply beside it ("sucesso", "recusa", "erro" or "neutro"),
  // told with the reply's own signal, so the screens never guess from the words.
  Q_PROPERTY(QString resultadoDoseTipo READ resultadoDoseTipo NOTIFY resultadoDoseChanged)
  Q_PROPERTY(QString auditoriaNotaTipo READ auditoriaNotaTipo NOTIFY auditoriaNotaChanged)
  Q_PROPERTY(QString textoLimpoTipo READ textoLimpoTipo NOTIFY textoLimpoChanged)
  Q_PROPERTY(QString mvMensagemTipo READ mvMensagemTipo NOTIFY mvMensagemChanged)
  Q_PROPERTY(QString transcricaoTipo READ transcricaoTipo NOTIFY transcricaoChanged)
  Q_PROPERTY(QString studioTipo READ studioTipo NOTIFY studioChanged)
  Q_PROPERTY(QString navegacaoTipo READ navegacaoTipo NOTIFY navegacaoChanged)
  Q_PROPERTY(QString remotoTipo READ remotoTipo NOTIFY remotoChanged)
  // The audit trail on the security screen (PainelAuditoria.hpp).
  Q_PROPERTY(kv::PainelAuditoria* painelAuditoria READ painelAuditoria CONSTANT)

 public:
  // The tool shown in the tools screen; its value is also its label.
  enum class Modulo { clinico, fluxo, studio, navegador, remoto };
  static QString valor(Modulo modulo);
  static std::optional<Modulo> moduloDe(const QString& valor);

  explicit WorkspaceModel(QObject* parent = nullptr);
  // The store that holds the remote token; a companion client is given the
  // token through it (tests do exactly that).
  explicit WorkspaceModel(std::shared_ptr<MemorySecretStore> segredos, QObject* parent = nullptr);
  ~WorkspaceModel() override;

  QString modulo() const;
  QString peso() const { return peso_; }
  QString dosePorKg() const { return dosePorKg_; }
  QString doseMaxima() const { return doseMaxima_; }
  QString resultadoDose() const { return resultadoDose_; }
  QString nota() const { return nota_; }
  QString auditoriaNota() const { return auditoriaNota_; }
  QString textoBruto() const { return textoBruto_; }
  QString textoLimpo() const { return textoLimpo_; }
  QString mvMensagem() const { return mvMensagem_; }
  QString comando() const { return comando_; }
  QString transcricao() const { return transcricao_; }
  QString fase() const { return fase_; }
  QString briefing() const { return briefing_; }
  QString studio() const { return studio_; }
  QString endereco() const { return endereco_; }
  QString navegacao() const { return navegacao_; }
  QString remoto() const { return remoto_; }
  bool aprovarRemoto() const { return aprovarRemoto_; }
  bool autorizaTrecho() const { return autorizaTrecho_; }
  QStringList modulos() const;
  QString declaracaoConsentimento() const;
  bool painelTemFluxo() const { return painel_.temFluxo; }
  QString painelTitulo() const { return painel_.titulo; }
  QString painelTrecho() const { return painel_.trecho; }
  QString painelDestino() const { return painel_.destino; }
  QString painelAviso() const { return painel_.aviso; }
  QVariantList painelPassos() const { return painel_.passos; }
  QVariantMap painelEntrega() const { return painel_.entrega; }
  PainelRemoto* painelRemoto() const { return painelRemoto_; }
  QString resultadoDoseTipo() const { return nome(resultadoDoseTipo_); }
  QString auditoriaNotaTipo() const { return nome(auditoriaNotaTipo_); }
  QString textoLimpoTipo() const { return nome(textoLimpoTipo_); }
  QString mvMensagemTipo() const { return nome(mvMensagemTipo_); }
  QString transcricaoTipo() const { return nome(transcricaoTipo_); }
  QString studioTipo() const { return nome(studioTipo_); }
  QString navegacaoTipo() const { return nome(navegacaoTipo_); }
  QString remotoTipo() const { return nome(remotoTipo_); }
  PainelAuditoria* painelAuditoria() const { return painelAuditoria_; }

  // A value outside the five tools is ignored.
  void setModulo(const QString& valor);
  void setModulo(Modulo modulo);
  void setPeso(const QString& value);
  void setDosePorKg(const QString& value);
  void setDoseMaxima(const QString& value);
  void setNota(const QString& value);
  void setTextoBruto(const QString& value);
  void setComando(const QString& value);
  void setBriefing(const QString& value);
  void setEndereco(const QString& value);
  void setAprovarRemoto(bool value);
  void setAutorizaTrecho(bool value);

  // Unpublished state, read by tests and by nothing on screen.
  const std::vector<AuditEvent>& auditoria() const { return auditoria_; }
  const std::optional<WorkflowRun>& fluxo() const;
  bool remotoEscutando() const;
  // The port "Ligar" asks for; tests move it off the real port.
  void setPortaRemota(quint16 porta) { portaRemota_ = porta; }

  Q_INVOKABLE void enviarComando();
  Q_INVOKABLE void aprovarPasso();
  Q_INVOKABLE void calcularDose();
  Q_INVOKABLE void auditarNota();
  Q_INVOKABLE void desidentificar();
  Q_INVOKABLE void lerMV();
  Q_INVOKABLE void tentarEscreverMV();
  Q_INVOKABLE void planejarStudio();
  // The address the browser may load, or an empty text when none.
  Q_INVOKABLE QString avaliarNavegacao();
  // The tracker policy asked once more right before the web view loads.
  Q_INVOKABLE bool politicaPermite(const QString& endereco) const;
  Q_INVOKABLE void ligarRemoto();
  Q_INVOKABLE void puxarPedidoRemoto();
  Q_INVOKABLE void desligarRemoto();

 signals:
  void moduloChanged();
  void pesoChanged();
  void dosePorKgChanged();
  void doseMaximaChanged();
  void resultadoDoseChanged();
  void notaChanged();
  void auditoriaNotaChanged();
  void textoBrutoChanged();
  void textoLimpoChanged();
  void mvMensagemChanged();
  void comandoChanged();
  void transcricaoChanged();
  void faseChanged();
  void briefingChanged();
  void studioChanged();
  void enderecoChanged();
  void navegacaoChanged();
  void remotoChanged();
  void aprovarRemotoChanged();
  void autorizaTrechoChanged();
  void painelChanged();

 private:
  struct Estado;  // the run, the secret store and the listener

  void registrar(const std::string& action, const std::string& subject);
  void abrirFluxo(const std::string& definitionID, const std::string& texto);
  void recusarPasso();
  // Rebuilds the run panel from the run; tells the screens only when it changed.
  void atualizarPainel();
  void mostrarStatusRemoto();
  void atribuir(QString& campo, const QString& valor, void (WorkspaceModel::*sinal)());
  void atribuir(bool& campo, bool valor, void (WorkspaceModel::*sinal)());
  // A reply and its kind, told once.
  void responder(QString& campo, TipoResposta& tipoCampo, TipoResposta tipo, const QString& valor,
                 void (WorkspaceModel::*sinal)());
  // The texts no screen may draw: the remote token while there is one.
  std::vector<std::string> segredosConhecidos() const;

  Modulo modulo_ = Modulo::clinico;
  QString peso_;
  QString dosePorKg_;
  QString doseMaxima_;
  QString resultadoDose_;
  QString nota_;
  QString auditoriaNota_;
  QString textoBruto_;
  QString textoLimpo_;
  QString mvMensagem_;
  QString comando_;
  QString transcricao_;
  QString fase_;
  QString briefing_;
  QString studio_;
  QString endereco_;
  QString navegacao_;
  QString remoto_;
  bool aprovarRemoto_ = false;
  bool autorizaTrecho_ = false;
  std::unique_ptr<Estado> estado_;
  std::vector<AuditEvent> auditoria_;
  quint16 portaRemota_;
  PainelFluxo painel_;
  PainelRemoto* painelRemoto_;        // a child: it outlives the listener it follows
  PainelAuditoria* painelAuditoria_;  // a child
  TipoResposta resultadoDoseTipo_ = TipoResposta::neutro;
  TipoResposta auditoriaNotaTipo_ = TipoResposta::neutro;
  TipoResposta textoLimpoTipo_ = TipoResposta::neutro;
  TipoResposta mvMensagemTipo_ = TipoResposta::neutro;
  TipoResposta transcricaoTipo_ = TipoResposta::neutro;
  TipoResposta studioTipo_ = TipoResposta::neutro;
  TipoResposta navegacaoTipo_ = TipoResposta::neutro;
  TipoResposta remotoTipo_ = TipoResposta::neutro;
  // The last /fluxo request opened no run, so the run kept is an older one.
  bool fluxoAnterior_ = false;
};

}  // namespace kv
