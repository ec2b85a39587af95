#pragma once
// The clinical tool: weight-based dose with a ceiling, the structural audit
// of a note, de-identification of a raw text and the read-only MV line. Each
// operation writes its own reply and records at most one audit event.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QObject>
#include <QString>

#include "ModeloComum.hpp"
#include "Resposta.hpp"

namespace kv {

class FerramentaClinica : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Só o workspace cria a ferramenta clínica.")
  Q_PROPERTY(QString peso READ peso WRITE setPeso NOTIFY pesoChanged)
  Q_PROPERTY(QString dosePorKg READ dosePorKg WRITE setDosePorKg NOTIFY dosePorKgChanged)
  Q_PROPERTY(QString doseMaxima READ doseMaxima WRITE setDoseMaxima NOTIFY doseMaximaChanged)
  Q_PROPERTY(kv::Resposta resultadoDose READ resultadoDose NOTIFY resultadoDoseChanged)
  // Beneath the result: what was not understood and the form expected, or a
  // number outside what is plausible for a child. Empty when neither.
  Q_PROPERTY(kv::Resposta detalheDose READ detalheDose NOTIFY resultadoDoseChanged)
  Q_PROPERTY(QString nota READ nota WRITE setNota NOTIFY notaChanged)
  Q_PROPERTY(kv::Resposta auditoriaNota READ auditoriaNota NOTIFY auditoriaNotaChanged)
  Q_PROPERTY(QString textoBruto READ textoBruto WRITE setTextoBruto NOTIFY textoBrutoChanged)
  Q_PROPERTY(kv::Resposta textoLimpo READ textoLimpo NOTIFY textoLimpoChanged)
  Q_PROPERTY(kv::Resposta mvMensagem READ mvMensagem NOTIFY mvMensagemChanged)

 public:
  explicit FerramentaClinica(Registro registrar, QObject* parent = nullptr);

  QString peso() const { return peso_; }
  QString dosePorKg() const { return dosePorKg_; }
  QString doseMaxima() const { return doseMaxima_; }
  Resposta resultadoDose() const { return resultadoDose_; }
  Resposta detalheDose() const { return detalheDose_; }
  QString nota() const { return nota_; }
  Resposta auditoriaNota() const { return auditoriaNota_; }
  QString textoBruto() const { return textoBruto_; }
  Resposta textoLimpo() const { return textoLimpo_; }
  Resposta mvMensagem() const { return mvMensagem_; }

  void setPeso(const QString& valor);
  void setDosePorKg(const QString& valor);
  void setDoseMaxima(const QString& valor);
  void setNota(const QString& valor);
  void setTextoBruto(const QString& valor);

  Q_INVOKABLE void calcularDose();
  Q_INVOKABLE void auditarNota();
  Q_INVOKABLE void desidentificar();
  Q_INVOKABLE void lerMV();
  Q_INVOKABLE void tentarEscreverMV();

 signals:
  void pesoChanged();
  void dosePorKgChanged();
  void doseMaximaChanged();
  void resultadoDoseChanged();
  void notaChanged();
  void auditoriaNotaChanged();
  void textoBrutoChanged();
  void textoLimpoChanged();
  void mvMensagemChanged();

 private:
  void responderDose(Resposta resultado, Resposta detalhe);

  Registro registrar_;
  QString peso_;
  QString dosePorKg_;
  QString doseMaxima_;
  Resposta resultadoDose_;
  Resposta detalheDose_;
  QString nota_;
  Resposta auditoriaNota_;
  QString textoBruto_;
  Resposta textoLimpo_;
  Resposta mvMensagem_;
};

}  // namespace kv
