#pragma once
// The models one QML engine shows: the set-up function hands them over here,
// and the singletons Workspace and Interface give exactly those to the engine
// (never a second pair the engine would build on its own).

#include <QtQml/qqml.h>

#include <QObject>

#include "InterfaceModel.hpp"
#include "WorkspaceModel.hpp"

class QQmlEngine;
class QJSEngine;

namespace kv {

namespace Instancias {

void entregar(QJSEngine& motor, WorkspaceModel& workspace, InterfaceModel& interface);
WorkspaceModel* workspace(QJSEngine* motor);
InterfaceModel* interface(QJSEngine* motor);

}  // namespace Instancias

// QML's `Workspace`: the application's WorkspaceModel for that engine.
struct WorkspaceSingleton {
  Q_GADGET
  QML_FOREIGN(kv::WorkspaceModel)
  QML_NAMED_ELEMENT(Workspace)
  QML_SINGLETON

 public:
  static WorkspaceModel* create(QQmlEngine* motor, QJSEngine* js);
};

// QML's `Interface`: the application's InterfaceModel for that engine.
struct InterfaceSingleton {
  Q_GADGET
  QML_FOREIGN(kv::InterfaceModel)
  QML_NAMED_ELEMENT(Interface)
  QML_SINGLETON

 public:
  static InterfaceModel* create(QQmlEngine* motor, QJSEngine* js);
};

}  // namespace kv
