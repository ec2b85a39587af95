/*
 * Rows are kept as maps of named values, and each role number is an index into papeis_ counted
 * from Qt::UserRole, which data uses to pick a value from the row's map by name. trocar resets the
 * whole model whenever the list differs. inserirNoInicio announces only the new front rows, so
 * views keep the rows they already drew.
 */
#include "ModeloLista.hpp"

namespace kv {

ModeloLista::ModeloLista(QList<QByteArray> papeis, QObject* parent)
    : QAbstractListModel(parent), papeis_(std::move(papeis)) {}

// A valid parent would be a child row, and a flat list has none, so only the root reports rows.
int ModeloLista::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : count(); }

QVariant ModeloLista::data(const QModelIndex& indice, int papel) const {
  const int i = indice.row();
  // With papeis {"hora", "acao", "assunto"}, role Qt::UserRole + 1 reads "acao"; a name missing
  // from the row gives an empty QVariant.
  const int p = papel - Qt::UserRole;
  if (!indice.isValid() || i < 0 || i >= count() || p < 0 || p >= papeis_.size()) return {};
  return linhas_[i].value(QString::fromLatin1(papeis_[p]));
}

QHash<int, QByteArray> ModeloLista::roleNames() const {
  QHash<int, QByteArray> nomes;
  for (int p = 0; p < papeis_.size(); ++p) nomes.insert(Qt::UserRole + p, papeis_[p]);
  return nomes;
}

QVariantList ModeloLista::comoLista() const {
  QVariantList lista;
  lista.reserve(linhas_.size());
  for (const QVariantMap& linha : linhas_) lista.append(linha);
  return lista;
}

QVariantMap ModeloLista::linha(int indice) const {
  return indice >= 0 && indice < count() ? linhas_[indice] : QVariantMap();
}

void ModeloLista::trocar(QList<QVariantMap> novas) {
  if (novas == linhas_) return;
  // Rows that change in place would keep delegates whose size changes
  // underneath a layout; new rows are drawn anew.
  const bool contou = novas.size() != linhas_.size();
  beginResetModel();
  linhas_ = std::move(novas);
  endResetModel();
  // Replacing 3 rows with 3 other rows resets the views without countChanged, because count is
  // unchanged.
  if (contou) emit countChanged();
}

void ModeloLista::inserirNoInicio(QList<QVariantMap> novas) {
  if (novas.isEmpty()) return;
  beginInsertRows({}, 0, static_cast<int>(novas.size()) - 1);
  // The old rows follow the new ones: with 2 new rows over 5 old, old row 0 becomes row 2.
  novas.append(std::move(linhas_));
  linhas_ = std::move(novas);
  endInsertRows();
  emit countChanged();
}

}  // namespace kv
