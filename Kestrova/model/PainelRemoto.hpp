#pragma once
// The remote tool's own state beside the workspace's status line: the badge
// (off, listening, locked, a request waiting) followed live from the listener,
// and the "Copiar token" control that hands the token to a companion through
// the clipboard, marked secret and taken back after a short while. The token
// is never shown, logged or audited: the audit says only that one was copied.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "AreaTransferencia.hpp"
#include "TipoResposta.hpp"

namespace kv {

class LocalRemoteListener;
class MemorySecretStore;

class PainelRemoto : public QObject {
  Q_OBJECT
  // "desligado", "escutando", "trancado" or "pedido".
  Q_PROPERTY(QString estado READ estado NOTIFY estadoChanged)
  // The badge's text for that state.
  Q_PROPERTY(QString rotulo READ rotulo NOTIFY estadoChanged)
  Q_PROPERTY(bool podeCopiarToken READ podeCopiarToken NOTIFY estadoChanged)
  // The answer to the last copy, and what became of the token after it.
  Q_PROPERTY(QString aviso READ aviso NOTIFY avisoChanged)
  // What kind of answer that is: "sucesso", "recusa", "erro" or "neutro".
  Q_PROPERTY(QString avisoTipo READ avisoTipo NOTIFY avisoChanged)

 public:
  // Appends one event to the workspace's audit trail: action and subject.
  using Registro = std::function<void(const std::string&, const std::string&)>;

  // The MIME type clipboard managers read to leave a secret out of their history.
  static constexpr const char* dicaSegredo = "x-kde-passwordManagerHint";
  static constexpr std::chrono::milliseconds esperaPadrao{30'000};

  PainelRemoto(std::shared_ptr<MemorySecretStore> segredos, std::string contaToken, Registro registrar,
               QObject* parent = nullptr);
  ~PainelRemoto() override;

  QString estado() const { return estado_; }
  QString rotulo() const;
  bool podeCopiarToken() const;
  QString aviso() const { return aviso_; }
  QString avisoTipo() const { return nome(avisoTipo_); }

  // The window puts the system clipboard here; tests put a fake.
  void usarAreaTransferencia(std::shared_ptr<AreaTransferencia> area);
  // How long the token stays on the clipboard.
  void setEspera(std::chrono::milliseconds espera);
  std::chrono::milliseconds espera() const;

  // The callback the listener runs on its own thread at every change it
  // makes by itself; it only asks the UI thread to look again.
  std::function<void()> observador();
  // The running listener, or null once it is gone; the badge follows it.
  void acompanhar(const LocalRemoteListener* listener);
  // Reads the listener's state again and tells the screen when it changed.
  void atualizar();

  Q_INVOKABLE void copiarToken();

 signals:
  void estadoChanged();
  void avisoChanged();

 private:
  void retirarToken();
  void mostrar(const QString& texto, TipoResposta tipo);

  std::shared_ptr<MemorySecretStore> segredos_;
  std::string contaToken_;
  Registro registrar_;
  std::shared_ptr<AreaTransferencia> area_;
  const LocalRemoteListener* listener_ = nullptr;
  QString estado_;
  QString aviso_;
  TipoResposta avisoTipo_ = TipoResposta::neutro;
  QTimer retirada_;
  // A digest of what was put, so that nothing else the clipboard gets is
  // cleared and no second copy of the token is kept.
  QByteArray colocado_;
};

}  // namespace kv
