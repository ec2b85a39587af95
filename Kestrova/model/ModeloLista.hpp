#pragma once
// A list model over rows of named values. Rows put at the front are told as
// inserted (the views keep the rows they drew); an unchanged list tells
// nothing; any other change draws the rows anew.

#include <QtQmlIntegration/qqmlintegration.h>

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

namespace kv {

class ModeloLista : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Listas vêm dos modelos do workspace.")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  // `papeis`: the names of the values of each row, in role order.
  explicit ModeloLista(QList<QByteArray> papeis, QObject* parent = nullptr);

  int rowCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(linhas_.size()); }
  const QList<QVariantMap>& linhas() const { return linhas_; }
  QVariantList comoLista() const;
  // The row as a map, for a test or a script; empty out of range.
  Q_INVOKABLE QVariantMap linha(int indice) const;

  void trocar(QList<QVariantMap> novas);
  void inserirNoInicio(QList<QVariantMap> novas);

 signals:
  void countChanged();

 private:
  QList<QByteArray> papeis_;
  QList<QVariantMap> linhas_;
};

}  // namespace kv
