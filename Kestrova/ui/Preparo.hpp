#pragma once
// The one set-up the application and the screen tests share: the look of the
// controls and the text, and a QML engine given its two models, its icons
// and its import path. Whatever differs between them (the environment the
// interface model reads, the remote port) is decided by who builds the models.

class QQmlEngine;

namespace kv {

class WorkspaceModel;
class InterfaceModel;

// Call once the application object exists and before any engine loads.
void prepararAparencia();

// `workspace` and `interface` become this engine's Workspace and Interface
// singletons; they must outlive the engine.
void prepararMotor(QQmlEngine& motor, WorkspaceModel& workspace, InterfaceModel& interface);

}  // namespace kv
