/*
 * Exercises the clinical tools of WorkspaceModel (the dose calculator, the structural note audit,
 * de-identification and the read-only MV actions) on a freshly built model in each test. Each test
 * sets fields, calls one action, and then checks both the text the model publishes and the audit
 * trail, whose entries carry an action and a subject. A successful action adds one entry to the
 * trail, while rejected dose input adds none. That is why the table test compares trail sizes
 * before and after each row.
 */
#include <gtest/gtest.h>

#include "WorkspaceModel.hpp"
#include "kv/core/audit_log.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// A new fixture, and so a new model with its default field values and an empty trail, is built for
// every test.
class WorkspaceClinical : public ::testing::Test {
 protected:
  WorkspaceModel model;
};

// The defaults are 10 kg and 15 mg/kg, so the product is 150 mg. That is above the 100 mg maximum,
// so the final dose is held at 100 and the cap is reported as applied.
TEST_F(WorkspaceClinical, InitialDoseIsCappedAndAudited) {
  model.calcularDose();
  EXPECT_EQ(model.resultadoDose(), "Calculada 150 mg; final 100 mg. Teto aplicado: sim.");
  ASSERT_EQ(model.auditoria().size(), 1u);
  EXPECT_EQ(model.auditoria()[0].action, "dose.calcular");
  EXPECT_EQ(model.auditoria()[0].subject, "cenario-sintetico");
}

TEST_F(WorkspaceClinical, TypedNumbersTable) {
  struct Caso {
    QString peso, dosePorKg, doseMaxima, resultado;
    bool auditado;
  };
  // Comma and dot both serve as the decimal mark, and surrounding spaces are dropped. Unit text, a
  // second separator, NaN and exponent notation are all "incompletos". Zero, negative zero and
  // negatives get the message for the field at fault.
  const std::vector<Caso> casos = {
      {"12,5", "15", "200", "Calculada 187.5 mg; final 187.5 mg. Teto aplicado: não.", true},
      {" 12.5 ", "15", "187,5", "Calculada 187.5 mg; final 187.5 mg. Teto aplicado: não.", true},
      {"0,1", "0,2", "1", "Calculada 0.02 mg; final 0.02 mg. Teto aplicado: não.", true},
      {"10", "15", "", "Números incompletos.", false},
      {"10 kg", "15", "100", "Números incompletos.", false},
      {"1,2,5", "15", "100", "Números incompletos.", false},
      {"NaN", "15", "100", "Números incompletos.", false},
      {"1e3", "15", "100", "Números incompletos.", false},
      {"0", "15", "100", "Peso deve ser maior que zero.", false},
      {"-0", "15", "100", "Peso deve ser maior que zero.", false},
      {"-3", "15", "100", "Peso deve ser maior que zero.", false},
      {"10", "15", "0", "Dose máxima deve ser maior que zero.", false},
      {"10", "0", "100", "Dose por kg deve ser maior que zero.", false},
      {"123456789012345678901234567890123456789", "1", "1",
       "Calculada 123456789012345678901234567890123456790 mg; final 1 mg. Teto aplicado: sim.", true},
  };
  // Each row sets all three fields, so no row depends on the one before. In the second row, 12.5 ×
  // 15 = 187.5 equals the 187,5 maximum and the cap is reported as not applied, so only a larger
  // product is capped. In the last row, the 39-digit weight times 1 exceeds the 1 mg maximum, so
  // the final dose is 1; the computed figure is expected with its last digit rounded.
  for (const auto& caso : casos) {
    // The trail size is taken before the row, so a rejected row must leave it unchanged.
    const std::size_t antes = model.auditoria().size();
    model.setPeso(caso.peso);
    model.setDosePorKg(caso.dosePorKg);
    model.setDoseMaxima(caso.doseMaxima);
    model.calcularDose();
    EXPECT_EQ(model.resultadoDose(), caso.resultado) << caso.peso.toStdString();
    EXPECT_EQ(model.auditoria().size(), antes + (caso.auditado ? 1 : 0)) << caso.peso.toStdString();
  }
}

TEST_F(WorkspaceClinical, NoteAuditListsFindingsAndIsAlwaysAudited) {
  model.auditarNota();
  EXPECT_EQ(model.auditoriaNota(),
            "information · HUMAN_SIGNATURE_REQUIRED: Auditoria estrutural não substitui revisão, identificação e "
            "assinatura profissional.");
  // With an unfilled weight field and an empty "Conduta" heading, the audit yields five lines,
  // with blocking findings listed before warnings.
  model.setNota(QStringLiteral("Peso atual (kg): [não informado]\n## Conduta\n"));
  model.auditarNota();
  const QStringList linhas = model.auditoriaNota().split('\n');
  ASSERT_EQ(linhas.size(), 5);
  EXPECT_TRUE(
      linhas[0].startsWith("blocking · MISSING_SAFETY_BLOCK: Bloco pediátrico incompleto: Idade/faixa etária:"));
  EXPECT_EQ(linhas[1], "blocking · UNREPORTED_SAFETY_FIELDS: Há campos pediátricos não informados: Peso atual (kg):.");
  EXPECT_EQ(linhas[2], "warning · UNRESOLVED_MARKERS: Existem 1 marcadores de revisão entre colchetes.");
  EXPECT_EQ(linhas[3], "warning · EMPTY_SECTIONS: Seções sem conteúdo: Conduta.");
  // Every call to auditarNota is audited, even when it only reports the information line, so two
  // calls leave two entries.
  ASSERT_EQ(model.auditoria().size(), 2u);
  EXPECT_EQ(model.auditoria()[1].action, "nota.auditar");
  EXPECT_EQ(model.auditoria()[1].subject, "estrutura");
}

TEST_F(WorkspaceClinical, DeIdentifyEndsWithTheAuditNoteAndAuditsOnlyTheNote) {
  model.desidentificar();
  // A labelled name runs on over white space, line breaks included, up to six words.
  EXPECT_EQ(model.textoLimpo(), "[NOME]: [CPF]\nHb/Ht 10,2/31\ncpf=1 nome=1 data=0 prontuario=0");
  // The counts line appended to the cleaned text is also the subject of the audit entry.
  ASSERT_EQ(model.auditoria().size(), 1u);
  EXPECT_EQ(model.auditoria()[0].action, "texto.desidentificar");
  EXPECT_EQ(model.auditoria()[0].subject, "cpf=1 nome=1 data=0 prontuario=0");

  // The phone number is masked with dots and raises none of the four counts, while the date
  // becomes [DATA] and sets data to 1.
  model.setTextoBruto(QStringLiteral("Tel 98765-4321 em 01/02/2024"));
  model.desidentificar();
  EXPECT_EQ(model.textoLimpo(), "Tel ••• em [DATA]\ncpf=0 nome=0 data=1 prontuario=0");
}

TEST_F(WorkspaceClinical, MvIsReadAsMockAndNeverWritten) {
  model.lerMV();
  EXPECT_EQ(model.mvMensagem(), "Leitura mock. Nada foi escrito no MV.");
  model.tentarEscreverMV();
  EXPECT_EQ(model.mvMensagem(), "Escrita recusada. O MV permanece somente leitura.");
  ASSERT_EQ(model.auditoria().size(), 2u);
  EXPECT_EQ(model.auditoria()[0].action, "mv.ler");
  EXPECT_EQ(model.auditoria()[0].subject, "mock");
  EXPECT_EQ(model.auditoria()[1].action, "mv.escrever.recusado");
  EXPECT_EQ(model.auditoria()[1].subject, "politica");
  // verify accepts the two-entry trail recorded in this order.
  EXPECT_TRUE(AuditLog::verify(model.auditoria()));
}

}  // namespace
}  // namespace kv
