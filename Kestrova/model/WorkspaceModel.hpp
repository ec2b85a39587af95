#pragma once
// The one application model: the thin owner of the five tools. It routes the
// command field, holds what the tools share (the tool shown, the command
// line, the consent box, the audit trail) and keeps every field and
// operation of the workspace, forwarded to the tool that owns it. Every user
// action enters on the UI thread; nothing is written to disk.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "ExecucaoAgentes.hpp"
#include "FerramentaClinica.hpp"
#include "FerramentaFluxo.hpp"
#include "FerramentaNavegador.hpp"
#include "FerramentaRemota.hpp"
#include "FerramentaStudio.hpp"
#include "PainelAuditoria.hpp"
#include "ProvedoresAgentes.hpp"
#include "kv/core/audit_log.hpp"

namespace kv {

struct WorkflowRun;
class MemorySecretStore;
class SecretStoring;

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
  // The command field holds a request pulled from the remote, as it came.
  Q_PROPERTY(bool temPedidoPuxado READ temPedidoPuxado NOTIFY pedidoPuxadoChanged)
  // The tools, each with its replies (text and kind) and its own state.
  Q_PROPERTY(kv::FerramentaClinica* clinico READ clinico CONSTANT)
  Q_PROPERTY(kv::FerramentaFluxo* ferramentaFluxo READ ferramentaFluxo CONSTANT)
  Q_PROPERTY(kv::FerramentaStudio* ferramentaStudio READ ferramentaStudio CONSTANT)
  Q_PROPERTY(kv::FerramentaNavegador* navegador READ navegador CONSTANT)
  Q_PROPERTY(kv::FerramentaRemota* ferramentaRemota READ ferramentaRemota CONSTANT)
  // The audit trail on the security screen (PainelAuditoria.hpp).
  Q_PROPERTY(kv::PainelAuditoria* painelAuditoria READ painelAuditoria CONSTANT)
  // The agents' provider keys and extra hosts, on the security screen.
  Q_PROPERTY(kv::ProvedoresAgentes* provedores READ provedores CONSTANT)
  // "Executar agentes de verdade" and the sandboxed run of an approved step.
  Q_PROPERTY(kv::ExecucaoAgentes* execucao READ execucao CONSTANT)

 public:
  // The tool shown in the tools screen; its value is also its label.
  enum class Modulo { clinico, fluxo, studio, navegador, remoto };
  static QString valor(Modulo modulo);
  static std::optional<Modulo> moduloDe(const QString& valor);

  explicit WorkspaceModel(QObject* parent = nullptr);
  // The store that holds the remote token; a companion client is given the
  // token through it (tests do exactly that).
  explicit WorkspaceModel(std::shared_ptr<MemorySecretStore> segredos, QObject* parent = nullptr);
  // `chaveiro`: where provider keys the physician asks to remember are filed
  // (the system keyring unless a test gives another store; null: none).
  WorkspaceModel(std::shared_ptr<MemorySecretStore> segredos, std::shared_ptr<SecretStoring> chaveiro,
                 QObject* parent = nullptr);
  ~WorkspaceModel() override;

  QString modulo() const;
  QString peso() const { return clinico_->peso(); }
  QString dosePorKg() const { return clinico_->dosePorKg(); }
  QString doseMaxima() const { return clinico_->doseMaxima(); }
  QString resultadoDose() const { return clinico_->resultadoDose().texto(); }
  QString nota() const { return clinico_->nota(); }
  QString auditoriaNota() const { return clinico_->auditoriaNota().texto(); }
  QString textoBruto() const { return clinico_->textoBruto(); }
  QString textoLimpo() const { return clinico_->textoLimpo().texto(); }
  QString mvMensagem() const { return clinico_->mvMensagem().texto(); }
  QString comando() const { return comando_; }
  QString transcricao() const { return fluxo_->transcricao().texto(); }
  QString fase() const { return fluxo_->fase(); }
  QString briefing() const { return studio_->briefing(); }
  QString studio() const { return studio_->studio().texto(); }
  QString endereco() const { return navegador_->endereco(); }
  QString navegacao() const { return navegador_->navegacao().texto(); }
  QString remoto() const { return remoto_->remoto().texto(); }
  bool aprovarRemoto() const { return remoto_->aprovarRemoto(); }
  bool autorizaTrecho() const { return autorizaTrecho_; }
  QStringList modulos() const;
  QString declaracaoConsentimento() const;
  bool temPedidoPuxado() const;

  FerramentaClinica* clinico() const { return clinico_; }
  FerramentaFluxo* ferramentaFluxo() const { return fluxo_; }
  FerramentaStudio* ferramentaStudio() const { return studio_; }
  FerramentaNavegador* navegador() const { return navegador_; }
  FerramentaRemota* ferramentaRemota() const { return remoto_; }
  PainelAuditoria* painelAuditoria() const { return painelAuditoria_; }
  ProvedoresAgentes* provedores() const { return provedores_; }
  ExecucaoAgentes* execucao() const { return execucao_; }
  PainelRemoto* painelRemoto() const { return remoto_->painel(); }

  // The run panel and the kinds of the replies, read by tests through the owner.
  bool painelTemFluxo() const { return fluxo_->temFluxo(); }
  QString painelTitulo() const { return fluxo_->titulo(); }
  QString painelTrecho() const { return fluxo_->trecho(); }
  QString painelDestino() const { return fluxo_->destino(); }
  QString painelAviso() const { return fluxo_->aviso(); }
  QVariantList painelPassos() const { return fluxo_->painel().passos; }
  QVariantMap painelEntrega() const { return fluxo_->entrega(); }
  QString resultadoDoseTipo() const { return clinico_->resultadoDose().tipoNome(); }
  QString auditoriaNotaTipo() const { return clinico_->auditoriaNota().tipoNome(); }
  QString textoLimpoTipo() const { return clinico_->textoLimpo().tipoNome(); }
  QString mvMensagemTipo() const { return clinico_->mvMensagem().tipoNome(); }
  QString transcricaoTipo() const { return fluxo_->transcricao().tipoNome(); }
  QString studioTipo() const { return studio_->studio().tipoNome(); }
  QString navegacaoTipo() const { return navegador_->navegacao().tipoNome(); }
  QString remotoTipo() const { return remoto_->remoto().tipoNome(); }

  // A value outside the five tools is ignored.
  void setModulo(const QString& valor);
  void setModulo(Modulo modulo);
  void setPeso(const QString& value) { clinico_->setPeso(value); }
  void setDosePorKg(const QString& value) { clinico_->setDosePorKg(value); }
  void setDoseMaxima(const QString& value) { clinico_->setDoseMaxima(value); }
  void setNota(const QString& value) { clinico_->setNota(value); }
  void setTextoBruto(const QString& value) { clinico_->setTextoBruto(value); }
  void setComando(const QString& value);
  void setBriefing(const QString& value) { studio_->setBriefing(value); }
  void setEndereco(const QString& value) { navegador_->setEndereco(value); }
  void setAprovarRemoto(bool value) { remoto_->setAprovarRemoto(value); }
  void setAutorizaTrecho(bool value);

  // Unpublished state, read by tests and by nothing on screen.
  const std::vector<AuditEvent>& auditoria() const { return auditoria_; }
  const std::optional<WorkflowRun>& fluxo() const { return fluxo_->fluxo(); }
  bool remotoEscutando() const { return remoto_->escutando(); }
  // Every text no screen may draw: the remote token and the provider keys.
  std::vector<std::string> segredosConhecidos() const;
  // The port "Ligar" asks for; tests move it off the real port.
  void setPortaRemota(quint16 porta) { remoto_->setPorta(porta); }

  Q_INVOKABLE void enviarComando();
  Q_INVOKABLE void aprovarPasso() { fluxo_->aprovarPasso(); }
  Q_INVOKABLE void calcularDose() { clinico_->calcularDose(); }
  Q_INVOKABLE void auditarNota() { clinico_->auditarNota(); }
  Q_INVOKABLE void desidentificar() { clinico_->desidentificar(); }
  Q_INVOKABLE void lerMV() { clinico_->lerMV(); }
  Q_INVOKABLE void tentarEscreverMV() { clinico_->tentarEscreverMV(); }
  Q_INVOKABLE void planejarStudio() { studio_->planejarStudio(); }
  // The address the browser may load, or an empty text when none.
  Q_INVOKABLE QString avaliarNavegacao() { return navegador_->avaliarNavegacao(); }
  // The tracker policy asked once more right before the web view loads.
  Q_INVOKABLE bool politicaPermite(const QString& endereco) const { return navegador_->politicaPermite(endereco); }
  Q_INVOKABLE void ligarRemoto() { remoto_->ligarRemoto(); }
  Q_INVOKABLE void puxarPedidoRemoto() { remoto_->puxarPedidoRemoto(); }
  Q_INVOKABLE void desligarRemoto() { remoto_->desligarRemoto(); }
  // The one action offered for a pulled request: a flow planned with it, sent
  // as "/fluxo planejar" followed by the request. Consent and approval are
  // still needed, exactly as for a typed request.
  Q_INVOKABLE void abrirFluxoComPedido();
  // The flow tool's "Texto" editor sent as the request of a flow (the one its
  // refused request asked for, else the plan flow): the same way, the same
  // replies and the same consent as "/fluxo planejar" with that text.
  Q_INVOKABLE void enviarTexto();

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
  void pedidoPuxadoChanged();

 private:
  void registrar(const std::string& action, const std::string& subject);
  void receberPedido(const QString& texto);

  Modulo modulo_ = Modulo::clinico;
  QString comando_;
  bool autorizaTrecho_ = false;
  // The pulled request as it came, while the command field still holds it.
  QString pedidoPuxado_;
  std::vector<AuditEvent> auditoria_;
  PainelAuditoria* painelAuditoria_;  // children, all of them
  FerramentaRemota* remoto_;
  FerramentaClinica* clinico_;
  FerramentaFluxo* fluxo_;
  FerramentaStudio* studio_;
  FerramentaNavegador* navegador_;
  ProvedoresAgentes* provedores_;
  ExecucaoAgentes* execucao_;
};

}  // namespace kv
