/*
 * Highlights spans of the document attached through setDocumento. setTrechos reads the QML list
 * into lidos_ once, and each setter that changes what is drawn calls rehighlight. highlightBlock
 * then clips every span to the block being drawn.
 */
#include "MarcasNoTexto.hpp"

#include <QQuickTextDocument>
#include <QTextCharFormat>
#include <QTextDocument>
#include <algorithm>

namespace kv {

MarcasNoTexto::MarcasNoTexto(QObject* parent) : QSyntaxHighlighter(parent) {}

void MarcasNoTexto::setDocumento(QQuickTextDocument* documento) {
  if (documento_ == documento) return;
  documento_ = documento;
  setDocument(documento ? documento->textDocument() : nullptr);
  emit documentoChanged();
}

void MarcasNoTexto::setTrechos(const QVariantList& trechos) {
  if (trechos_ == trechos) return;
  trechos_ = trechos;
  lidos_.clear();
  for (const QVariant& trecho : trechos) {
    const QVariantMap mapa = trecho.toMap();
    const int inicio = mapa.value(QStringLiteral("inicio")).toInt();
    const int fim = mapa.value(QStringLiteral("fim")).toInt();
    // A missing key reads as 0, and spans that are empty, reversed or start before 0 are dropped
    // here, though trechos_ still keeps them.
    if (fim > inicio && inicio >= 0) lidos_.push_back({inicio, fim});
  }
  // The stored spans have changed, so every block is formatted again.
  rehighlight();
  emit trechosChanged();
}

void MarcasNoTexto::setFundo(const QColor& cor) {
  if (fundo_ == cor) return;
  fundo_ = cor;
  rehighlight();
  emit fundoChanged();
}

void MarcasNoTexto::setSublinhado(const QColor& cor) {
  if (sublinhado_ == cor) return;
  sublinhado_ = cor;
  rehighlight();
  emit sublinhadoChanged();
}

void MarcasNoTexto::highlightBlock(const QString& texto) {
  if (lidos_.empty()) return;
  // Positions are of the whole text; a block (a paragraph) starts at its own.
  const int inicioBloco = currentBlock().position();
  const int fimBloco = inicioBloco + static_cast<int>(texto.size());
  QTextCharFormat formato;
  formato.setBackground(fundo_);
  formato.setFontUnderline(true);
  formato.setUnderlineColor(sublinhado_);
  for (const Trecho& trecho : lidos_) {
    // A span 10..25 over a block that starts at 20 and is 30 long clips to 20..25, so 5 characters
    // are formatted from the block's offset 0.
    const int de = std::max(trecho.inicio, inicioBloco);
    const int ate = std::min(trecho.fim, fimBloco);
    if (ate > de) setFormat(de - inicioBloco, ate - de, formato);
  }
}

}  // namespace kv
