// Runs only inside a session bus with an unlocked gnome-keyring (see
// core/tests/run_with_keyring.sh): the provider keys against the real Secret
// Service, through the workspace as the application builds it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <string>

#include "../aplicacao_teste.hpp"
#include "ProvedoresAgentes.hpp"
#include "WorkspaceModel.hpp"
#include "kv/core/secret_store.hpp"

namespace kv {
namespace {

QCoreApplication& app() { return teste::aplicacao("provedores_chaveiro"); }

std::optional<std::string> noChaveiro(std::string_view conta) {
  KeychainSecretStore chaveiro(ProvedoresAgentes::servicoChaveiro);
  const auto valor = chaveiro.get(conta);
  if (!valor || !*valor) return std::nullopt;
  return std::string((*valor)->begin(), (*valor)->end());
}

TEST(ProvedoresChaveiro, RememberedKeyLivesInTheSystemKeyringAndComesBackAtTheNextStart) {
  app();
  const std::string chave = "sk-ant-chaveiro-de-teste-1234";
  {
    WorkspaceModel workspace;
    QTRY_VERIFY_WITH_TIMEOUT(!workspace.provedores()->ocupado(), 10000);
    EXPECT_EQ(workspace.provedores()->chaveiro().texto(), "");
    workspace.provedores()->salvarChave("claude", QString::fromStdString(chave), true);
    workspace.provedores()->salvarChave("grok", "sk-grok-so-na-memoria", false);
    QTRY_VERIFY_WITH_TIMEOUT(!workspace.provedores()->ocupado(), 10000);
    EXPECT_EQ(workspace.provedores()->chaveiro().texto(), "");
    EXPECT_EQ(noChaveiro("claude"), chave);
    EXPECT_FALSE(noChaveiro("grok"));
  }
  {
    WorkspaceModel workspace;
    QTRY_VERIFY_WITH_TIMEOUT(workspace.provedores()->chave(AgentID::claude).has_value(), 10000);
    EXPECT_EQ(workspace.provedores()->chave(AgentID::claude), chave);
    EXPECT_FALSE(workspace.provedores()->chave(AgentID::grok));
    workspace.provedores()->esquecerChave("claude");
    QTRY_VERIFY_WITH_TIMEOUT(!workspace.provedores()->ocupado(), 10000);
    EXPECT_FALSE(noChaveiro("claude"));
  }
  WorkspaceModel depois;
  QTRY_VERIFY_WITH_TIMEOUT(!depois.provedores()->ocupado(), 10000);
  EXPECT_FALSE(depois.provedores()->chave(AgentID::claude));
}

}  // namespace
}  // namespace kv
