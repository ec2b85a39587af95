/*
 * Gives the QML screen a way to plug the real system clipboard into PainelRemoto or
 * ExecucaoAgentes, which see only the AreaTransferencia interface. Sistema passes the put, read
 * and clear calls to the Clipboard mode of QClipboard. Setting painel hands a new Sistema to the
 * panel if it is one of those two types.
 */
#include "AreaTransferenciaDoSistema.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include "AreaTransferencia.hpp"
#include "ExecucaoAgentes.hpp"
#include "PainelRemoto.hpp"

namespace kv {

namespace {

// Only the clipboard proper: the X11 primary selection never gets a secret.
class Sistema final : public AreaTransferencia {
 public:
  void colocar(std::unique_ptr<QMimeData> dados) override {
    // release() gives ownership of the data to QClipboard, which takes ownership of the mime data
    // it is given.
    QGuiApplication::clipboard()->setMimeData(dados.release(), QClipboard::Clipboard);
  }
  const QMimeData* dados() const override { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }
  void limpar() override { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }
};

}  // namespace

void AreaTransferenciaDoSistema::setPainel(QObject* painel) {
  // Setting the same panel again does nothing, so the panel does not get a second adapter and no
  // signal is sent.
  if (painel_ == painel) return;
  painel_ = painel;
  // Any other QObject fails both casts. It is still stored and signalled, but it gets no
  // clipboard.
  if (auto* remoto = qobject_cast<PainelRemoto*>(painel)) remoto->usarAreaTransferencia(std::make_shared<Sistema>());
  if (auto* execucao = qobject_cast<ExecucaoAgentes*>(painel))
    execucao->usarAreaTransferencia(std::make_shared<Sistema>());
  emit painelChanged();
}

}  // namespace kv
