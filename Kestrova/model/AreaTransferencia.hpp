#pragma once
// The clipboard as the models see it: Qt Core only, so the remote tool's model
// is tested against a fake while the window puts the real one behind it.

#include <QMimeData>
#include <memory>

namespace kv {

class AreaTransferencia {
 public:
  virtual ~AreaTransferencia() = default;
  // Replaces whatever the clipboard holds with these data, all at once.
  virtual void colocar(std::unique_ptr<QMimeData> dados) = 0;
  // What the clipboard holds now, whoever put it there; null when empty.
  virtual const QMimeData* dados() const = 0;
  virtual void limpar() = 0;
};

}  // namespace kv
