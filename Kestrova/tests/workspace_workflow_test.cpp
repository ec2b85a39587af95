/*
 * Tests the approval workflow that "/fluxo" opens: it needs consent first, and it only takes text
 * with no patient identifiers. A definition of three steps then advances one approval at a time.
 * Each approved step only records a local draft: the transcription says that no external agent was
 * called. The tests follow the transcription, the phase text, the stored run and the audit log
 * through opening, approval, refusal and replacement. Refusals and rejected requests are never
 * audited, while each opening and each approved step are.
 */
#include <gtest/gtest.h>

#include "WorkspaceModel.hpp"
#include "kv/agents/workflow.hpp"
#include "kv/core/audit_log.hpp"
#include "kv/core/text.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

const QString kConsentimento =
    QStringLiteral("Marque o consentimento explícito antes de abrir o fluxo. O app não fabrica essa autorização.");
const QString kFronteira =
    QStringLiteral("O pedido não atravessou a fronteira. Envie só texto desidentificado, com consentimento.");
const QString kAberto =
    QStringLiteral("Fluxo aberto com trecho desidentificado. Aprove o passo antes de qualquer CLI.");
const QString kNadaAguardando = QStringLiteral("Não há passo aguardando aprovação.");

class WorkspaceWorkflow : public ::testing::Test {
 protected:
  void enviar(const QString& linha) {
    model.setComando(linha);
    model.enviarComando();
  }

  WorkspaceModel model;
};

TEST_F(WorkspaceWorkflow, WithoutConsentNothingOpensAndNothingIsRecorded) {
  enviar(QStringLiteral("/fluxo planejar ajustar o shell macOS"));
  // Without consent nothing opens: no run, no audit, and the phase stays "sem fluxo".
  EXPECT_EQ(model.transcricao(), kConsentimento);
  EXPECT_FALSE(model.fluxo().has_value());
  EXPECT_EQ(model.fase(), "sem fluxo");
  EXPECT_TRUE(model.auditoria().empty());
}

TEST_F(WorkspaceWorkflow, TextThatStillIdentifiesAPatientLeavesNoTrace) {
  model.setAutorizaTrecho(true);
  // Three requests that still identify a patient, and one of spaces only. The blank one gets its
  // own message, and none of them leaves a run or an audit entry.
  for (const QString& pedido :
       {QStringLiteral("revisar paciente Maria Souza, 3 anos"), QStringLiteral("ver leito 12 amanhã"),
        QStringLiteral("J.S., 4 anos, internado em 12/03"), QStringLiteral("   ")}) {
    enviar(QStringLiteral("/fluxo planejar ") + pedido);
    if (pedido.trimmed().isEmpty()) {
      EXPECT_EQ(model.transcricao(), "O fluxo precisa de um pedido.");
    } else {
      EXPECT_EQ(model.transcricao(), kFronteira) << pedido.toStdString();
    }
  }
  EXPECT_FALSE(model.fluxo().has_value());
  EXPECT_TRUE(model.auditoria().empty());
}

TEST_F(WorkspaceWorkflow, CleanRequestRunsToCompletionWithThreeLocalDrafts) {
  model.setAutorizaTrecho(true);
  // The request mentions a record number. The run opens with that number masked.
  enviar(QStringLiteral("/fluxo planejar ajustar o shell macOS, registro 1234567"));
  EXPECT_EQ(model.transcricao(), kAberto);
  EXPECT_EQ(model.fase(), "aguardando aprovação do passo 1");
  ASSERT_TRUE(model.fluxo().has_value());
  // The run holds the excerpt, never the raw text.
  EXPECT_EQ(model.fluxo()->input, "ajustar o shell macOS, [PRONTUARIO]");
  ASSERT_EQ(model.auditoria().size(), 1u);
  EXPECT_EQ(model.auditoria().back().action, "fluxo.abrir");
  // The audit subject is the definition ID. The request text never appears there.
  EXPECT_EQ(model.auditoria().back().subject, "planejar-implementar-revisar");

  model.aprovarPasso();
  EXPECT_EQ(model.transcricao(), "Passo 1 registrado em modo local. Nenhum agente externo foi chamado.");
  EXPECT_EQ(model.fase(), "aguardando aprovação do passo 2");
  const std::string& primeira = model.fluxo()->outputs.at(0);
  const std::string prefixo = "Rascunho local de Cursor, sem CLI: ";
  ASSERT_TRUE(primeira.starts_with(prefixo));
  // Past the fixed prefix, the draft is exactly 80 graphemes long, counted by text::graphemeCount
  // and not in bytes.
  EXPECT_EQ(text::graphemeCount(primeira.substr(prefixo.size())), 80u);
  EXPECT_TRUE(primeira.substr(prefixo.size()).starts_with("Planeje, sem editar arquivos, o seguinte pedido:\najustar"));

  enviar(QStringLiteral("/aprovar"));
  EXPECT_EQ(model.transcricao(), "Passo 2 registrado em modo local. Nenhum agente externo foi chamado.");
  // "/approve" works as well as "/aprovar", and text after the command is ignored.
  enviar(QStringLiteral("/approve agora"));
  EXPECT_EQ(model.transcricao(), "Passo 3 registrado em modo local. Nenhum agente externo foi chamado.");
  EXPECT_EQ(model.fase(), "concluído");
  ASSERT_EQ(model.fluxo()->outputs.size(), 3u);
  EXPECT_TRUE(model.fluxo()->outputs[2].starts_with("Rascunho local de Copilot, sem CLI: Revise o material"));

  // Once all three steps are done, one more approval finds nothing waiting.
  model.aprovarPasso();
  EXPECT_EQ(model.transcricao(), kNadaAguardando);

  ASSERT_EQ(model.auditoria().size(), 4u);
  const std::vector<std::string> passos = {"plano", "implementacao", "revisao"};
  for (std::size_t i = 0; i < passos.size(); ++i) {
    // Entry 0 is the opening. Entries 1 to 3 are the approvals, each with its step name as
    // subject.
    EXPECT_EQ(model.auditoria()[i + 1].action, "fluxo.aprovar");
    EXPECT_EQ(model.auditoria()[i + 1].subject, passos[i]);
  }

  // Refusing after the run has finished still sets the phase to "cancelado", but it adds nothing
  // to the audit.
  enviar(QStringLiteral("/recusar"));
  EXPECT_EQ(model.fase(), "cancelado");
  EXPECT_EQ(model.transcricao(), "Passo recusado. Nada foi executado.");
  EXPECT_EQ(model.auditoria().size(), 4u) << "a refusal is not audited";
  EXPECT_TRUE(AuditLog::verify(model.auditoria()));
  for (const auto& evento : model.auditoria()) EXPECT_EQ(evento.projectID, "kestrova");
}

TEST_F(WorkspaceWorkflow, ApprovalAndRefusalWithoutARun) {
  const QString antes = model.transcricao();
  enviar(QStringLiteral("/recusar"));
  // With no run, a refusal leaves even the transcription as it was. An approval, by contrast, does
  // answer.
  EXPECT_EQ(model.transcricao(), antes) << "no run: nothing changes, not even the reply";
  EXPECT_EQ(model.fase(), "sem fluxo");
  model.aprovarPasso();
  EXPECT_EQ(model.transcricao(), kNadaAguardando);
  EXPECT_TRUE(model.auditoria().empty());
}

TEST_F(WorkspaceWorkflow, LocalDefinitionAndANewOpenReplacesTheRun) {
  model.setAutorizaTrecho(true);
  // "/fluxo local" opens a run with the definition "local".
  enviar(QStringLiteral("/fluxo local corrigir login"));
  ASSERT_TRUE(model.fluxo().has_value());
  EXPECT_EQ(model.fluxo()->definitionID, "local");
  enviar(QStringLiteral("/recusar"));
  EXPECT_EQ(model.fase(), "cancelado");
  // Opening again after a cancel replaces the run with the new definition and restarts at step 1.
  // The audit chain still verifies.
  enviar(QStringLiteral("/fluxo planejar outro pedido"));
  EXPECT_EQ(model.fluxo()->definitionID, "planejar-implementar-revisar");
  EXPECT_EQ(model.fase(), "aguardando aprovação do passo 1");
  EXPECT_TRUE(AuditLog::verify(model.auditoria()));
}

}  // namespace
}  // namespace kv
