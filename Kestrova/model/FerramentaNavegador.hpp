#pragma once
// The browser tool: an address vetted by the tracker policy before the
// private web view may load it.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>

#include "ModeloComum.hpp"
#include "Resposta.hpp"

namespace kv {

class FerramentaNavegador : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Só o workspace cria o navegador.")
  Q_PROPERTY(QString endereco READ endereco WRITE setEndereco NOTIFY enderecoChanged)
  Q_PROPERTY(kv::Resposta navegacao READ navegacao NOTIFY navegacaoChanged)

 public:
  explicit FerramentaNavegador(Registro registrar, QObject* parent = nullptr);

  QString endereco() const { return endereco_; }
  Resposta navegacao() const { return navegacao_; }
  void setEndereco(const QString& valor);

  // The address the browser may load, or an empty text when none.
  Q_INVOKABLE QString avaliarNavegacao();
  // The tracker policy asked once more right before the web view loads.
  Q_INVOKABLE bool politicaPermite(const QString& endereco) const;
  // The page the view was given did not load: the reply says so in Portuguese,
  // with the kind of failure, in place of the allowance it had shown.
  Q_INVOKABLE void falhaDeCarregamento(const QString& motivo);

 signals:
  void enderecoChanged();
  void navegacaoChanged();

 private:
  Registro registrar_;
  QString endereco_;
  Resposta navegacao_;
};

}  // namespace kv
