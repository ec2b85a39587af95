/*
 * Tests two parts of the workspace: the Studio planner, which turns a briefing into an in-memory
 * blueprint plan, and the browser's address check. The Studio tests compare the whole plan text,
 * including the first 12 characters of the manifest that the blueprint factory builds. The browser
 * test runs a table of addresses through three views of the same decision: the URL returned for
 * loading, the navigation message, and politicaPermite. Each test then checks which actions
 * reached the audit log, and under which subject.
 */
#include <gtest/gtest.h>

#include "WorkspaceModel.hpp"
#include "kv/core/audit_log.hpp"
#include "kv/devkit/blueprint.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

class WorkspaceStudioBrowser : public ::testing::Test {
 protected:
  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }
  WorkspaceModel model;
};

TEST_F(WorkspaceStudioBrowser, StudioPlansTheInitialBriefingInMemory) {
  // With no briefing set, the plan uses the model's default module list: macos, clinico, agentes.
  model.planejarStudio();
  // The expected text takes the manifest prefix from the same factory the model uses, so the test
  // never hard-codes the manifest.
  const std::string manifesto = BlueprintFactory::make("Esqueleto").manifest.substr(0, 12);
  const QString esperado = QStringLiteral(
                               "Módulos pedidos: macos, clinico, agentes\nRevisão humana: obrigatória\nBlueprint em "
                               "memória: 2 arquivos, manifesto %1…\nDiff: added Package.swift, added "
                               "Sources/Esqueleto/main.swift\nNada foi gravado no disco.")
                               .arg(QString::fromStdString(manifesto));
  EXPECT_EQ(model.studio(), esperado);
  ASSERT_EQ(model.auditoria().size(), 1u);
  EXPECT_EQ(model.auditoria()[0].action, "studio.planejar");
  // The audit subject is the first requested module, not the whole list.
  EXPECT_EQ(model.auditoria()[0].subject, "macos");
}

TEST_F(WorkspaceStudioBrowser, DovuCommandPlansTheBriefingAndShowsTheStudio) {
  // /dovu stores the text after the command as the briefing, plans from it and switches the module
  // to Studio.
  enviar(QStringLiteral("/dovu uma ferramenta de linha de comando"));
  EXPECT_EQ(model.briefing(), "uma ferramenta de linha de comando");
  EXPECT_TRUE(model.studio().startsWith("Módulos pedidos: cli\n"));
  EXPECT_EQ(model.modulo(), "Studio");
  enviar(QStringLiteral("/dovu nada a ver"));
  EXPECT_TRUE(model.studio().startsWith("Módulos pedidos: nenhum\n"));
  ASSERT_EQ(model.auditoria().size(), 2u);
  // A briefing that yields no modules is audited with the subject "indefinido".
  EXPECT_EQ(model.auditoria()[1].subject, "indefinido");
}

TEST_F(WorkspaceStudioBrowser, AddressesAreVettedBeforeLoading) {
  struct Caso {
    QString endereco, navegacao, carregar;
  };
  const QString permitido = QStringLiteral("Permitido no contêiner efêmero. Cookies não são persistidos.");
  // Checked in order: empty or malformed text, then the scheme (a bare host counts as having no
  // http scheme), then a missing host, then the tracker list. The tracker check does not match on
  // a plain text suffix: "notdoubleclick.net" passes while a mixed-case doubleclick subdomain is
  // blocked. The scheme is matched without regard to case.
  const std::vector<Caso> casos = {
      {"", "URL inválida.", ""},
      {"http://exa mple.org", "URL inválida.", ""},
      {"file:///etc/passwd", "Só http e https entram no contêiner Sessão efêmera.", ""},
      {"javascript:alert(1)", "Só http e https entram no contêiner Sessão efêmera.", ""},
      {"pubmed.ncbi.nlm.nih.gov", "Só http e https entram no contêiner Sessão efêmera.", ""},
      {"https:/sem-autoridade", "URL sem host.", ""},
      {"https://Stats.Doubleclick.NET/x", "Rastreador bloqueado: Stats.Doubleclick.NET.", ""},
      {"HTTPS://pubmed.ncbi.nlm.nih.gov/?term=febre", permitido, "HTTPS://pubmed.ncbi.nlm.nih.gov/?term=febre"},
      {"https://notdoubleclick.net/", permitido, "https://notdoubleclick.net/"},
  };
  for (const auto& caso : casos) {
    model.setEndereco(caso.endereco);
    // avaliarNavegacao returns the address unchanged when it is allowed and an empty string
    // otherwise. politicaPermite has to agree with that outcome.
    EXPECT_EQ(model.avaliarNavegacao(), caso.carregar) << caso.endereco.toStdString();
    EXPECT_EQ(model.navegacao(), caso.navegacao) << caso.endereco.toStdString();
    EXPECT_EQ(model.politicaPermite(caso.endereco), !caso.carregar.isEmpty()) << caso.endereco.toStdString();
  }
  // Only the two allowed cases leave an entry. The subject is the host alone, without scheme, path
  // or query.
  ASSERT_EQ(model.auditoria().size(), 2u) << "only allowed addresses are audited";
  EXPECT_EQ(model.auditoria()[0].action, "navegador.abrir");
  EXPECT_EQ(model.auditoria()[0].subject, "pubmed.ncbi.nlm.nih.gov");
  EXPECT_EQ(model.auditoria()[1].subject, "notdoubleclick.net");
  EXPECT_TRUE(AuditLog::verify(model.auditoria()));
}

}  // namespace
}  // namespace kv
