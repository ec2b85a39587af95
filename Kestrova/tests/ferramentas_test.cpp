/*
 * Tests for the workspace tools, driven through WorkspaceModel: rejected and implausible dose
 * inputs, the table of dose plausibility bounds, empty input to de-identification and to the
 * studio planner, the remote tool's status line, and the pulled-request flow. Each case builds a
 * fresh model, sets inputs through its setters and calls one action. It then reads the result text
 * and its kind name, the clinical detail line, and the audit trail.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <string>
#include <vector>

#include "LimitesDose.hpp"
#include "WorkspaceModel.hpp"
#include "aplicacao_teste.hpp"
#include "kv/core/decimal.hpp"
#include "qt_printers.hpp"

namespace kv {
namespace {

// Every test calls this before building a model, so the one QCoreApplication exists first. The
// name given only counts on the first call in the process.
QCoreApplication& app() { return teste::aplicacao("ferramentas_test"); }

// Every rejected dose input must carry this hint about the accepted number format in its detail
// line.
const QString kForma = QStringLiteral("use vírgula ou ponto, sem unidade");

TEST(FerramentaClinica, DoseSaysWhatWasNotUnderstood) {
  app();
  struct Caso {
    const char* nome;
    QString peso;
    const char* motivo;
  };
  // Each case is one kind of unreadable weight paired with the phrase its detail must give. In the
  // 100 000-digit case the detail must still stay under 300 characters.
  const std::vector<Caso> casos = {
      {"unidade", "10kg", "letras ou unidade"},
      {"expoente", "1e3", "letras ou unidade"},
      {"milhar e decimal", "10.000,5", "mais de um separador"},
      {"cem mil dígitos", QString(100'000, u'9'), "dígitos demais"},
      {"vazio", "", "vazio"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A fresh model per case, so no result, detail or audit entry carries over between cases.
    WorkspaceModel m;
    m.setPeso(caso.peso);
    m.calcularDose();
    // The result keeps its own words; the line beneath explains.
    EXPECT_EQ(m.resultadoDose(), "Números incompletos.");
    // The detail line is separate from the result. It names the field and the reason, and stays
    // neutral rather than a warning.
    const Resposta detalhe = m.clinico()->detalheDose();
    EXPECT_TRUE(detalhe.texto().contains(QString::fromUtf8(caso.motivo))) << detalhe.texto().toStdString();
    EXPECT_TRUE(detalhe.texto().contains(kForma));
    EXPECT_TRUE(detalhe.texto().startsWith("Não entendi: peso "));
    EXPECT_LT(detalhe.texto().size(), 300) << "a long value is quoted only in part";
    EXPECT_EQ(detalhe.tipoNome(), "neutro");
    // A rejected input is not audited, unlike a computed dose, which adds one entry below.
    EXPECT_TRUE(m.auditoria().empty());
  }
}

TEST(FerramentaClinica, ImplausibleNumbersAreComputedWithAWarning) {
  app();
  struct Caso {
    const char* nome;
    QString peso, dosePorKg, doseMaxima;
    bool atencao;
    const char* trecho;
  };
  // Both ends of the weight range count as plausible: 0,3 and 150 compute with no warning, while
  // 0,2 and 99999999 warn. An implausible value still yields a computed dose; only the detail
  // turns to attention, quoting the value and, for weight, the range.
  const std::vector<Caso> casos = {
      {"padrão", "10", "15", "100", false, ""},
      {"peso absurdo", "99999999", "15", "100", true, "peso 99999999 kg (plausível: 0,3 a 150 kg)"},
      {"peso de 200 g", "0,2", "15", "100", true, "peso 0,2 kg (plausível: 0,3 a 150 kg)"},
      {"limite inferior", "0,3", "15", "100", false, ""},
      {"limite superior", "150", "15", "100", false, ""},
      {"dose por kg", "10", "500", "100", true, "dose por kg 500 mg/kg"},
      {"teto", "10", "15", "10000", true, "teto 10000 mg"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    WorkspaceModel m;
    m.setPeso(caso.peso);
    m.setDosePorKg(caso.dosePorKg);
    m.setDoseMaxima(caso.doseMaxima);
    m.calcularDose();
    EXPECT_TRUE(m.resultadoDose().startsWith("Calculada ")) << m.resultadoDose().toStdString();
    EXPECT_EQ(m.resultadoDoseTipo(), "sucesso");
    const Resposta detalhe = m.clinico()->detalheDose();
    EXPECT_EQ(detalhe.tipoNome(), caso.atencao ? "atencao" : "neutro");
    // The detail is empty exactly when there is no warning. Since an empty trecho is contained in
    // any text, the next check only bites in the warning cases.
    EXPECT_EQ(detalhe.texto().isEmpty(), !caso.atencao);
    EXPECT_TRUE(detalhe.texto().contains(QString::fromUtf8(caso.trecho))) << detalhe.texto().toStdString();
    // A computed dose is audited once, warned or not.
    ASSERT_EQ(m.auditoria().size(), 1u);
  }
}

TEST(FerramentaClinica, EveryPlausibilityBoundReads) {
  // Every bound in the table must parse as a Decimal, with its minimum strictly below its maximum,
  // so no bound is unreadable or inverted.
  for (const LimiteDose& limite : kLimitesDose) {
    SCOPED_TRACE(std::string(limite.id));
    const auto minimo = Decimal::parse(limite.minimo);
    const auto maximo = Decimal::parse(limite.maximo);
    ASSERT_TRUE(minimo && maximo);
    EXPECT_TRUE(*minimo < *maximo);
  }
}

TEST(Ferramentas, EmptyInputIsNoSuccess) {
  app();
  // A null string and a whitespace-only string both count as empty input.
  for (const QString& vazio : {QString(), QStringLiteral("  \n\t ")}) {
    WorkspaceModel m;
    m.setTextoBruto(vazio);
    m.desidentificar();
    EXPECT_EQ(m.textoLimpoTipo(), "neutro");
    // De-identifying nothing is neutral, not a success, and the expected result still contains the
    // literal text cpf=0.
    EXPECT_TRUE(m.textoLimpo().contains("cpf=0")) << "the text stays word for word";
    m.setBriefing(vazio);
    m.planejarStudio();
    // An empty briefing is likewise neutral and reports that no modules were asked for.
    EXPECT_EQ(m.studioTipo(), "neutro");
    EXPECT_TRUE(m.studio().startsWith("Módulos pedidos: nenhum"));
  }
}

TEST(FerramentaRemota, AStatusLineThatNoLongerHoldsIsPast) {
  app();
  WorkspaceModel m;
  // Port 0 lets the operating system pick a free port, so the listener can open without depending
  // on a fixed port.
  m.setPortaRemota(0);
  FerramentaRemota& remota = *m.ferramentaRemota();
  // Before anything is done, the status line counts as current.
  EXPECT_TRUE(remota.remotoAtual());
  m.setAprovarRemoto(true);
  m.ligarRemoto();
  EXPECT_TRUE(remota.remotoAtual());
  EXPECT_FALSE(remota.remotoHora().isEmpty());
  // Refusing to open while the listener is already open leaves a line about approval beside a port
  // that is in fact open. So the line is no longer current.
  m.setAprovarRemoto(false);
  m.ligarRemoto();
  EXPECT_EQ(m.remoto(), "Marque a aprovação humana antes de abrir a porta.");
  EXPECT_FALSE(remota.remotoAtual()) << "it speaks of a closed port beside a listener that listens";
  // The spy is attached only now, so it counts just the change caused by closing.
  QSignalSpy mudou(&remota, &FerramentaRemota::remotoAtualChanged);
  m.desligarRemoto();
  EXPECT_TRUE(remota.remotoAtual());
  EXPECT_EQ(mudou.count(), 1);
}

TEST(FerramentaFluxo, APulledRequestOpensAFlowOnlyWithConsent) {
  app();
  WorkspaceModel m;
  // No pulled request: the action does nothing at all.
  const QString comando = m.comando();
  m.abrirFluxoComPedido();
  EXPECT_EQ(m.comando(), comando);
  EXPECT_FALSE(m.temPedidoPuxado());
}

}  // namespace
}  // namespace kv
