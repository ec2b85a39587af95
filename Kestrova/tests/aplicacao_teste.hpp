#pragma once
// The one QCoreApplication of a model test binary, named after the test (the
// name is the application's, which settings and logs read). Made on first use.

#include <QCoreApplication>
#include <string>

namespace kv::teste {

inline QCoreApplication& aplicacao(const char* nome) {
  static std::string guardado = nome;
  static int argc = 1;
  static char* argv[] = {guardado.data(), nullptr};
  static QCoreApplication instancia(argc, argv);
  return instancia;
}

}  // namespace kv::teste
