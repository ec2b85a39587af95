#pragma once
// Marks spans of a text editor's own document: a background and an
// underline (the underline so that the colour is not the only cue). The
// flow tool's "Texto" editor creates it with `documento: area.textDocument`
// and `trechos` as the tool gives them ({inicio, fim}, UTF-16 positions of
// the whole text). Drawing only: the text itself is never changed.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QVariantList>
#include <vector>

namespace kv {

class MarcasNoTexto : public QSyntaxHighlighter {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickTextDocument* documento READ documento WRITE setDocumento NOTIFY documentoChanged)
  Q_PROPERTY(QVariantList trechos READ trechos WRITE setTrechos NOTIFY trechosChanged)
  Q_PROPERTY(QColor fundo READ fundo WRITE setFundo NOTIFY fundoChanged)
  Q_PROPERTY(QColor sublinhado READ sublinhado WRITE setSublinhado NOTIFY sublinhadoChanged)

 public:
  explicit MarcasNoTexto(QObject* parent = nullptr);

  QQuickTextDocument* documento() const { return documento_; }
  void setDocumento(QQuickTextDocument* documento);
  QVariantList trechos() const { return trechos_; }
  void setTrechos(const QVariantList& trechos);
  QColor fundo() const { return fundo_; }
  void setFundo(const QColor& cor);
  QColor sublinhado() const { return sublinhado_; }
  void setSublinhado(const QColor& cor);

 signals:
  void documentoChanged();
  void trechosChanged();
  void fundoChanged();
  void sublinhadoChanged();

 protected:
  void highlightBlock(const QString& texto) override;

 private:
  struct Trecho {
    int inicio;
    int fim;
  };

  QPointer<QQuickTextDocument> documento_;
  QVariantList trechos_;
  std::vector<Trecho> lidos_;
  QColor fundo_;
  QColor sublinhado_;
};

}  // namespace kv
