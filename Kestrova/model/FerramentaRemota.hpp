#pragma once
// The remote tool: the localhost listener switched on only with a human
// approval, the secret store holding its token, pulling the one pending
// request, and the badge and "Copiar token" of PainelRemoto.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ModeloComum.hpp"
#include "PainelRemoto.hpp"
#include "Resposta.hpp"

namespace kv {

class LocalRemoteListener;
class MemorySecretStore;

class FerramentaRemota : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Só o workspace cria o remoto.")
  Q_PROPERTY(kv::Resposta remoto READ remoto NOTIFY remotoChanged)
  // When the status line was written, "HH:mm".
  Q_PROPERTY(QString remotoHora READ remotoHora NOTIFY remotoChanged)
  // The line still describes the badge; once it does not, the screen shows
  // it as past (dimmed, with its time), word for word.
  Q_PROPERTY(bool remotoAtual READ remotoAtual NOTIFY remotoAtualChanged)
  Q_PROPERTY(bool aprovarRemoto READ aprovarRemoto WRITE setAprovarRemoto NOTIFY aprovarRemotoChanged)
  Q_PROPERTY(kv::PainelRemoto* painel READ painel CONSTANT)

 public:
  static constexpr const char* contaToken = "remote-token";

  FerramentaRemota(std::shared_ptr<MemorySecretStore> segredos, Registro registrar, QObject* parent = nullptr);
  ~FerramentaRemota() override;

  Resposta remoto() const { return remoto_; }
  QString remotoHora() const { return remotoHora_; }
  bool remotoAtual() const;
  bool aprovarRemoto() const { return aprovarRemoto_; }
  PainelRemoto* painel() const { return painel_; }
  bool escutando() const;
  // The token while there is one: no screen may draw it.
  std::vector<std::string> segredosConhecidos() const;
  void setAprovarRemoto(bool valor);
  void setPorta(quint16 porta) { porta_ = porta; }

  Q_INVOKABLE void ligarRemoto();
  Q_INVOKABLE void puxarPedidoRemoto();
  Q_INVOKABLE void desligarRemoto();
  // The "/remoto" command: the status line only.
  void mostrarEstado();

 signals:
  void remotoChanged();
  void remotoAtualChanged();
  void aprovarRemotoChanged();
  // The token came or went: texts drawn elsewhere are redacted again.
  void segredosMudaram();
  // A pending request was taken; the owner puts it in the command field.
  void pedidoPuxado(const QString& texto);

 private:
  // `descreve`: the badge state the line speaks of ("desligado",
  // "escutando"), or empty when it speaks of none.
  void responder(Resposta resposta, QString descreve);

  std::shared_ptr<MemorySecretStore> segredos_;
  Registro registrar_;
  std::unique_ptr<LocalRemoteListener> listener_;
  quint16 porta_;
  Resposta remoto_;
  QString remotoHora_;
  QString descreve_;
  bool atual_ = true;
  bool aprovarRemoto_ = false;
  PainelRemoto* painel_;  // a child: it outlives the listener it follows
};

}  // namespace kv
