/*
 * Passes the application's two models to QML through dynamic properties on the JS engine, which
 * the singleton factories read back. entregar must run on an engine before QML first uses
 * Workspace or Interface there; otherwise create finds nothing and returns null.
 */
#include "Instancias.hpp"

#include <QJSEngine>
#include <QVariant>

namespace kv::Instancias {

namespace {

constexpr const char* kWorkspace = "kestrovaWorkspace";
constexpr const char* kInterface = "kestrovaInterface";

}  // namespace

void entregar(QJSEngine& motor, WorkspaceModel& workspace, InterfaceModel& interface) {
  motor.setProperty(kWorkspace, QVariant::fromValue<QObject*>(&workspace));
  motor.setProperty(kInterface, QVariant::fromValue<QObject*>(&interface));
}

WorkspaceModel* workspace(QJSEngine* motor) {
  // qobject_cast gives null when the property is absent or holds another type.
  return motor ? qobject_cast<WorkspaceModel*>(motor->property(kWorkspace).value<QObject*>()) : nullptr;
}

InterfaceModel* interface(QJSEngine* motor) {
  return motor ? qobject_cast<InterfaceModel*>(motor->property(kInterface).value<QObject*>()) : nullptr;
}

}  // namespace kv::Instancias

namespace kv {

namespace {

// The application owns them; the engine must never delete them.
template <class Modelo>
Modelo* emprestado(Modelo* modelo) {
  // Marks the model as owned by C++, so the engine's garbage collector never deletes the shared
  // model.
  if (modelo) QJSEngine::setObjectOwnership(modelo, QJSEngine::CppOwnership);
  return modelo;
}

}  // namespace

WorkspaceModel* WorkspaceSingleton::create(QQmlEngine*, QJSEngine* js) { return emprestado(Instancias::workspace(js)); }

InterfaceModel* InterfaceSingleton::create(QQmlEngine*, QJSEngine* js) { return emprestado(Instancias::interface(js)); }

}  // namespace kv
