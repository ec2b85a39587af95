/*
 * Tests for InterfaceModel, the view state kept over a WorkspaceModel: the section, the splash,
 * the command palette with its search, selection and execution, module detail, timed notices, the
 * greeting and the module grid filter. The Catalogo figures it shows are tested too. The
 * environment is handed in as a QProcessEnvironment at construction, so cases set variables
 * without touching the real environment. Several checks address palette entries by index and rely
 * on their fixed order.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "Catalogo.hpp"
#include "InterfaceModel.hpp"
#include "WorkspaceModel.hpp"
#include "aplicacao_teste.hpp"

namespace kv {
namespace {

// Made on first use; the name only counts on the first call in this binary.
QCoreApplication& app() { return teste::aplicacao("interface_model_test"); }

// Builds an environment holding only the given pairs, decoded as UTF-8 so accented values such as
// SEGURANÇA arrive intact.
QProcessEnvironment ambiente(std::initializer_list<std::pair<const char*, const char*>> variaveis) {
  QProcessEnvironment env;
  for (const auto& [nome, valor] : variaveis) env.insert(QString::fromUtf8(nome), QString::fromUtf8(valor));
  return env;
}

class InterfaceModelTest : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
  WorkspaceModel workspace;
};

// Titles in palette order, so a whole list can be compared in one check.
QStringList titulos(const std::vector<Comando>& comandos) {
  QStringList saida;
  for (const Comando& c : comandos) saida << c.titulo;
  return saida;
}

TEST_F(InterfaceModelTest, StartsWithTheDocumentedDefaults) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  EXPECT_EQ(ui.secao(), "Hoje");
  EXPECT_TRUE(ui.splash());
  EXPECT_FALSE(ui.paleta());
  EXPECT_EQ(ui.detalhe(), "");
  EXPECT_EQ(ui.filtro(), "Todos");
  EXPECT_EQ(ui.aviso(), "");
}

TEST_F(InterfaceModelTest, SectionFromTheEnvironmentMatchesCaseNameOrLowerCasedLabel) {
  // Per these cases, the unaccented spelling, the label in any letter case, APPS and web all reach
  // their sections. The values console and empty fall back to Hoje.
  const std::vector<std::pair<const char*, const char*>> casos = {
      {"Seguranca", "Segurança"},     {"segurança", "Segurança"}, {"SEGURANÇA", "Segurança"},
      {"Console Web", "Console web"}, {"web", "Console web"},     {"APPS", "Apps"},
      {"ferramentas", "Ferramentas"}, {"console", "Hoje"},        {"", "Hoje"},
  };
  for (const auto& [valor, esperado] : casos) {
    InterfaceModel ui(&workspace, ambiente({{"KESTROVA_SECAO", valor}}));
    EXPECT_EQ(ui.secao(), QString::fromUtf8(esperado)) << valor;
  }
}

// Only the exact value 1 switches a setting. Both true and 1 with a leading space leave the splash
// on and the palette closed.
TEST_F(InterfaceModelTest, SplashAndPaletteSwitchOnlyOnExactlyOne) {
  EXPECT_TRUE(InterfaceModel(&workspace, ambiente({{"KESTROVA_SEM_SPLASH", "true"}})).splash());
  EXPECT_TRUE(InterfaceModel(&workspace, ambiente({{"KESTROVA_SEM_SPLASH", " 1"}})).splash());
  EXPECT_FALSE(InterfaceModel(&workspace, ambiente({{"KESTROVA_SEM_SPLASH", "1"}})).splash());
  EXPECT_FALSE(InterfaceModel(&workspace, ambiente({{"KESTROVA_PALETA", "true"}})).paleta());
  EXPECT_TRUE(InterfaceModel(&workspace, ambiente({{"KESTROVA_PALETA", "1"}})).paleta());
}

// The module id must match exactly, so Guard opens nothing. A matching module opens its detail and
// leaves the section at Hoje.
TEST_F(InterfaceModelTest, ModuleFromTheEnvironmentIsExactAndLeavesTheSection) {
  InterfaceModel guard(&workspace, ambiente({{"KESTROVA_MODULO", "guard"}}));
  EXPECT_EQ(guard.detalhe(), "guard");
  EXPECT_EQ(guard.moduloDetalhe().value("nome").toString(), "Guards");
  EXPECT_EQ(guard.secao(), "Hoje");
  EXPECT_EQ(InterfaceModel(&workspace, ambiente({{"KESTROVA_MODULO", "Guard"}})).detalhe(), "");
}

// Once hidden, the splash stays hidden. The attempt to show it again emits no signal, so the spy
// counts one.
TEST_F(InterfaceModelTest, SplashNeverComesBack) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  QSignalSpy mudou(&ui, &InterfaceModel::splashChanged);
  ui.setSplash(false);
  ui.setSplash(true);
  EXPECT_FALSE(ui.splash());
  EXPECT_EQ(mudou.count(), 1);
}

// Order: six sections (0–5), ten modules (6–15), five tools (16–20), one action (21) and two agent
// entries (22, 23). Agentes appears twice, once as a section and once as a module. The checks
// below sample one entry of each kind for its kind label and symbol.
TEST_F(InterfaceModelTest, PaletteListsTwentyFourEntriesInOrderWithFreshIds) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  const auto& comandos = ui.comandos();
  ASSERT_EQ(comandos.size(), 24u);
  EXPECT_EQ(titulos(comandos), (QStringList{"Hoje",
                                            "Apps",
                                            "Agentes",
                                            "Ferramentas",
                                            "Segurança",
                                            "Console web",
                                            "KVCore",
                                            "Prontuário",
                                            "Guards",
                                            "Navegador",
                                            "Agentes",
                                            "Studio",
                                            "Remoto",
                                            "Console",
                                            "Imagem & ECO",
                                            "Telemedicina",
                                            "Ferramenta: Clínico",
                                            "Ferramenta: Fluxo",
                                            "Ferramenta: Studio",
                                            "Ferramenta: Navegador",
                                            "Ferramenta: Remoto",
                                            "Novo passômetro (demo)",
                                            "Pedir ao Cursor",
                                            "Executar agentes de verdade"}));
  EXPECT_EQ(comandos[0].tipo, "Ir para");
  EXPECT_EQ(comandos[0].simbolo, "house");
  EXPECT_EQ(comandos[5].simbolo, "globe");
  EXPECT_EQ(comandos[6].tipo, "Abrir módulo");
  EXPECT_EQ(comandos[11].simbolo, "chevron.left.forwardslash.chevron.right");
  EXPECT_EQ(comandos[16].tipo, "Ferramenta");
  EXPECT_EQ(comandos[16].simbolo, "wrench.and.screwdriver");
  EXPECT_EQ(comandos[21].tipo, "Ação");
  EXPECT_EQ(comandos[21].simbolo, "sparkles");
  EXPECT_EQ(comandos[22].tipo, "Agente");
  EXPECT_EQ(comandos[22].simbolo, "brain");

  // Every id is 36 lower-case characters and all 24 differ. A second InterfaceModel draws new ids,
  // so ids are never shared between palettes.
  QSet<QString> ids;
  for (const Comando& c : comandos) {
    EXPECT_EQ(c.id.size(), 36);
    EXPECT_EQ(c.id, c.id.toLower());
    ids.insert(c.id);
  }
  EXPECT_EQ(ids.size(), 24);
  // Another palette gets other ids.
  EXPECT_NE(InterfaceModel(&workspace, QProcessEnvironment()).comandos()[0].id, comandos[0].id);
}

// The last entry toggles the workspace's real agent run. Each execution flips it, moves to Agentes
// and shows a notice stating the new state.
TEST_F(InterfaceModelTest, ThePaletteEntryTurnsTheRealRunOnAndOffOnAgentes) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  const Comando& entrada = ui.comandos().back();
  EXPECT_EQ(entrada.tipo, "Agente");
  EXPECT_FALSE(workspace.execucao()->ativa()) << "off at start";
  ui.executar(entrada.id);
  EXPECT_TRUE(workspace.execucao()->ativa());
  EXPECT_EQ(ui.secao(), "Agentes");
  EXPECT_EQ(ui.aviso(), "Executar agentes de verdade: ligado");
  ui.executar(entrada.id);
  EXPECT_FALSE(workspace.execucao()->ativa());
  EXPECT_EQ(ui.aviso(), "Executar agentes de verdade: desligado");
}

// An empty or blank query lists all 24 entries. Matching ignores case and looks at the title or
// the kind label. So ir para finds the six sections by kind, and FERRAMENTA finds the Ferramentas
// section by title plus the five tools.
TEST_F(InterfaceModelTest, SearchMatchesTitleOrKindAfterTrimmingSpacesAndTabs) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  EXPECT_EQ(ui.filtrados("").size(), 24u);
  EXPECT_EQ(ui.filtrados(" \t ").size(), 24u);
  EXPECT_EQ(titulos(ui.filtrados("ir para")),
            (QStringList{"Hoje", "Apps", "Agentes", "Ferramentas", "Segurança", "Console web"}));
  EXPECT_EQ(titulos(ui.filtrados("\tFERRAMENTA  ")),
            (QStringList{"Ferramentas", "Ferramenta: Clínico", "Ferramenta: Fluxo", "Ferramenta: Studio",
                         "Ferramenta: Navegador", "Ferramenta: Remoto"}));
  // No accent folding: "clín" finds the clinical tool, not the record module.
  EXPECT_EQ(titulos(ui.filtrados("clín")), QStringList{"Ferramenta: Clínico"});
  EXPECT_TRUE(ui.filtrados("clin").empty());
  // A line break is not trimmed, so it matches nothing.
  EXPECT_TRUE(ui.filtrados("hoje\n").empty());
}

// The selection is an index into the filtered list, clamped at both ends: thirty steps down stop
// at 23, and any new query resets it to 0.
TEST_F(InterfaceModelTest, ArrowsClampAndAnEmptyListRunsNothing) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  ui.setPaleta(true);
  for (int i = 0; i < 30; ++i) ui.descer();
  EXPECT_EQ(ui.selecionado(), 23);
  ui.subir();
  EXPECT_EQ(ui.selecionado(), 22);
  ui.setBusca("ir para");
  EXPECT_EQ(ui.selecionado(), 0);
  ui.subir();
  EXPECT_EQ(ui.selecionado(), 0);

  // With no results, moving does nothing, and confirming neither closes the palette nor changes
  // the section.
  ui.setBusca("nada disso existe");
  ui.descer();
  EXPECT_EQ(ui.selecionado(), 0);
  ui.confirmar();
  EXPECT_TRUE(ui.paleta());
  EXPECT_EQ(ui.secao(), "Hoje");
}

// Pointing outside the six filtered rows (-1, 6, 40) is ignored and emits nothing, so only the
// move to 4 is counted.
TEST_F(InterfaceModelTest, PointingAtARowMovesTheOneHighlight) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  ui.setPaleta(true);
  ui.setBusca("ferramenta");  // six entries
  QSignalSpy mudou(&ui, &InterfaceModel::selecionadoChanged);
  ui.selecionar(4);
  EXPECT_EQ(ui.selecionado(), 4);
  for (int foraDaLista : {-1, 6, 40}) ui.selecionar(foraDaLista);
  EXPECT_EQ(ui.selecionado(), 4);
  EXPECT_EQ(mudou.count(), 1);
  ui.descer();
  EXPECT_EQ(ui.selecionado(), 5);
  // Row 5 of the ferramenta results is Ferramenta: Remoto, so confirming it opens that tool in the
  // Ferramentas section.
  ui.confirmar();
  EXPECT_EQ(workspace.modulo(), "Remoto");
  EXPECT_EQ(ui.secao(), "Ferramentas");
}

TEST_F(InterfaceModelTest, ReturnRunsTheHighlightedEntryAfterClosingThePalette) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  ui.setPaleta(true);
  ui.setBusca("segura");
  bool paletaFechadaAntes = false;
  // The lambda records the palette state at the moment the section changes, which proves the
  // palette closes before the entry runs.
  QObject::connect(&ui, &InterfaceModel::secaoChanged, [&] { paletaFechadaAntes = !ui.paleta(); });
  ui.confirmar();
  EXPECT_EQ(ui.secao(), "Segurança");
  EXPECT_TRUE(paletaFechadaAntes);
  // Reopening starts from an empty search.
  ui.setPaleta(true);
  EXPECT_EQ(ui.busca(), "");
  EXPECT_EQ(ui.resultados().size(), 24);
}

TEST_F(InterfaceModelTest, EntriesOpenModulesAndTools) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  const auto& comandos = ui.comandos();

  // Execution takes either an entry or its id. Index 10 is the Agentes module, which opens in Apps
  // with detail bot.
  ui.executar(comandos[10]);  // the "Agentes" module
  EXPECT_EQ(ui.secao(), "Apps");
  EXPECT_EQ(ui.detalhe(), "bot");

  // The detail is cleared first so the module opened above does not carry over.
  ui.setDetalhe("");
  ui.executar(comandos[19].id);  // "Ferramenta: Navegador"
  EXPECT_EQ(workspace.modulo(), "Navegador");
  EXPECT_EQ(ui.secao(), "Ferramentas");

  ui.setSecao("Hoje");
  // Index 22, the Cursor agent entry, opens the Fluxo tool in Ferramentas.
  ui.executar(comandos[22]);  // "Pedir ao Cursor"
  EXPECT_EQ(workspace.modulo(), "Fluxo");
  EXPECT_EQ(ui.secao(), "Ferramentas");

  // Opening a tool clears any module detail, whatever its value.
  ui.setDetalhe("rem");
  ui.abrirFerramenta("Remoto");
  EXPECT_EQ(workspace.modulo(), "Remoto");
  EXPECT_EQ(ui.detalhe(), "");
}

TEST_F(InterfaceModelTest, ANewerNoticeKeepsItsOwnFullTime) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  // The notice time is cut to 300 ms so the test runs fast. Each notice counts its full time from
  // when it is shown: the first notice's time ends about 150 ms into the second's, and must not
  // clear it.
  ui.setDuracaoAviso(std::chrono::milliseconds(300));
  ui.executar(ui.comandos()[21]);  // "Novo passômetro (demo)"
  EXPECT_EQ(ui.aviso(), "✨  Passômetro de demonstração gerado");

  QTest::qWait(150);
  QElapsedTimer desdeOSegundo;
  desdeOSegundo.start();
  ui.mostrar("segundo");
  EXPECT_EQ(ui.aviso(), "segundo");
  // The first notice's time runs out; the second stays.
  QTest::qWait(200);
  EXPECT_EQ(ui.aviso(), "segundo");
  QTRY_VERIFY_WITH_TIMEOUT(ui.aviso().isEmpty(), 2000);
  // The second notice clears within the retry window, but not before about 300 ms after it
  // appeared.
  EXPECT_GE(desdeOSegundo.elapsed(), 290);

  // The same text shown again also gets its own full time.
  ui.mostrar("igual");
  // Timeline: shown at 0 ms, shown again at 150, checked at 350. Had the first showing's time, due
  // at 300, cleared the text, this check would fail.
  QTest::qWait(150);
  ui.mostrar("igual");
  QTest::qWait(200);
  EXPECT_EQ(ui.aviso(), "igual");
}

TEST_F(InterfaceModelTest, GreetingFollowsTheLocalHourAndFormatsTheDateInPortuguese) {
  // saudacaoEm depends only on the time given. Before 12:00 it says Bom dia, from 12:00 to 17:59
  // Boa tarde, and from 18:00 Boa noite; midnight counts as morning. The date carries the full
  // Portuguese weekday and month.
  const QDate sabado(2026, 12, 12);
  EXPECT_EQ(InterfaceModel::saudacaoEm(QDateTime(sabado, QTime(11, 59))), "Bom dia, Helena · sábado, 12 de dezembro");
  EXPECT_EQ(InterfaceModel::saudacaoEm(QDateTime(sabado, QTime(12, 0))), "Boa tarde, Helena · sábado, 12 de dezembro");
  EXPECT_EQ(InterfaceModel::saudacaoEm(QDateTime(sabado, QTime(17, 59))), "Boa tarde, Helena · sábado, 12 de dezembro");
  EXPECT_EQ(InterfaceModel::saudacaoEm(QDateTime(sabado, QTime(18, 0))), "Boa noite, Helena · sábado, 12 de dezembro");
  EXPECT_EQ(InterfaceModel::saudacaoEm(QDateTime(QDate(2027, 3, 1), QTime(0, 0))),
            "Bom dia, Helena · segunda-feira, 1 de março");

  InterfaceModel ui(&workspace, QProcessEnvironment());
  QSignalSpy mudou(&ui, &InterfaceModel::saudacaoChanged);
  // Replacing the clock recomputes the greeting at once, with a single change signal.
  ui.setRelogio([] { return QDateTime(QDate(2026, 12, 12), QTime(9, 30)); });
  EXPECT_EQ(mudou.count(), 1);
  EXPECT_TRUE(ui.saudacao().startsWith("Bom dia, "));
}

TEST_F(InterfaceModelTest, GridFilterKeepsCatalogOrder) {
  InterfaceModel ui(&workspace, QProcessEnvironment());
  EXPECT_EQ(ui.modulosFiltrados().size(), 10);
  QSignalSpy mudou(&ui, &InterfaceModel::filtroChanged);
  ui.setFiltro("Clínico");
  EXPECT_EQ(mudou.count(), 1);
  QStringList ids;
  for (const QVariant& m : ui.modulosFiltrados()) ids << m.toMap().value("id").toString();
  EXPECT_EQ(ids, (QStringList{"rec", "guard", "media", "tele"}));
}

// Fixed catalog figures: eight Swift packages feed the first card, while the next two cards read
// indisponível instead of a number.
TEST_F(InterfaceModelTest, CatalogFiguresComeFromTheCatalogOrSayUnavailable) {
  EXPECT_EQ(Catalogo::modulos().size(), 10u);
  EXPECT_EQ(Catalogo::pacotesSwift(), 8);
  EXPECT_EQ(Catalogo::cartoes()[0].valor, "8");
  EXPECT_EQ(Catalogo::cartoes()[1].valor, "indisponível");
  EXPECT_EQ(Catalogo::cartoes()[2].valor, "indisponível");
  EXPECT_EQ(Catalogo::versao(), "0.2.0");
  EXPECT_EQ(Catalogo::linhaDoTempo()[3].titulo, "App Linux 0.2.0");
  EXPECT_EQ(Catalogo::linhaDoTempo()[4].detalhe, "planejada · aguarda seu \"sim\"");
  EXPECT_EQ(Catalogo::modulos()[0].cores.inicio.hex(), "#6366f1");
  EXPECT_EQ(Catalogo::regras()[4].texto, "Publicar OTA, App Store ou apagar exige o seu \"sim\".");
}

}  // namespace
}  // namespace kv
