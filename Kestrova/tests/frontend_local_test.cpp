/*
 * Tests for FrontendLocal, which picks the directory of the local web front end and maps request
 * paths to files inside it. Each test works in a fresh temporary tree: projeto holds a Frontend
 * page plus nested folders used as working directories, and app/bin stands for the program's own
 * folder. diretorio is expected to prefer app/share/kestrova/Frontend over the build copy, to
 * ignore the working directory, and to refuse copies that others can write. arquivoServido is
 * expected to return only resolved regular files inside the base.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FrontendLocal.hpp"

namespace kv {
namespace {

// Writes a small page at caminho, creating parent folders first. A failed ASSERT here ends only
// this helper, not the calling test.
void criar(const QString& caminho) {
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QFile arquivo(caminho);
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.write("<!doctype html><title>console</title>");
}

class FrontendLocalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    criar(raiz.filePath("projeto/Frontend/index.html"));
    QDir().mkpath(raiz.filePath("projeto/a/b/c"));
    QDir().mkpath(raiz.filePath("app/bin"));
    // Tests change the working directory, so it is saved here and restored in TearDown. Otherwise
    // later tests would run from a deleted temporary folder.
    anterior = QDir::currentPath();
  }
  void TearDown() override { QDir::setCurrent(anterior); }
  // Canonical form of a path under the temporary root, with links in the temporary location
  // resolved so it compares equal to returned paths. It is empty when the path does not exist.
  QString dir(const QString& relativo) const { return QFileInfo(raiz.filePath(relativo)).canonicalFilePath(); }
  QTemporaryDir raiz;
  QString anterior;
};

// projeto/Frontend/index.html exists. Yet whether the process runs from projeto or from a folder
// under it, nothing is found when neither candidate directory holds a page.
TEST_F(FrontendLocalTest, NeverTheWorkingDirectoryOrItsAncestors) {
  for (const char* inicio : {"projeto", "projeto/a", "projeto/a/b/c"}) {
    ASSERT_TRUE(QDir::setCurrent(dir(inicio)));
    EXPECT_EQ(FrontendLocal::diretorio(dir("app/bin"), QString()), std::nullopt) << inicio;
  }
}

TEST_F(FrontendLocalTest, TheInstalledCopyThenTheBuildTree) {
  criar(raiz.filePath("build/share/kestrova/Frontend/index.html"));
  const QString compilado = dir("build/share/kestrova/Frontend");
  // With only the build copy present, the build copy is chosen.
  EXPECT_EQ(FrontendLocal::diretorio(dir("app/bin"), compilado), compilado);
  criar(raiz.filePath("app/share/kestrova/Frontend/index.html"));
  // Once the installed copy under app/share exists, it wins over the build copy.
  EXPECT_EQ(FrontendLocal::diretorio(dir("app/bin"), compilado), dir("app/share/kestrova/Frontend"));
  // With neither directory known, nothing is found.
  EXPECT_EQ(FrontendLocal::diretorio(QString(), QString()), std::nullopt);
}

// Making the page folder or either of its two parents world-writable makes the copy refused. The
// mode goes back to 0755 after each case, so only one level is open at a time.
TEST_F(FrontendLocalTest, ACopyOthersCanChangeIsNotTrusted) {
  criar(raiz.filePath("app/share/kestrova/Frontend/index.html"));
  for (const char* aberto : {"app/share/kestrova/Frontend", "app/share/kestrova", "app/share"}) {
    ASSERT_EQ(::chmod(QFile::encodeName(dir(aberto)).constData(), 0777), 0);
    EXPECT_EQ(FrontendLocal::diretorio(dir("app/bin"), QString()), std::nullopt) << aberto;
    ASSERT_EQ(::chmod(QFile::encodeName(dir(aberto)).constData(), 0755), 0);
  }
  // A world-writable page file is refused too, even inside folders that are not open.
  ASSERT_EQ(::chmod(QFile::encodeName(dir("app/share/kestrova/Frontend/index.html")).constData(), 0666), 0);
  EXPECT_EQ(FrontendLocal::diretorio(dir("app/bin"), QString()), std::nullopt);
}

// A directory that merely carries the page's name does not count as the page.
TEST_F(FrontendLocalTest, ADirectoryNamedLikeThePageIsNotThePage) {
  QDir().mkpath(raiz.filePath("app/share/kestrova/Frontend/index.html"));
  EXPECT_EQ(FrontendLocal::diretorio(dir("app/bin"), QString()), std::nullopt);
}

TEST_F(FrontendLocalTest, ServesOnlyRegularFilesInsideTheDirectory) {
  const QString base = dir("projeto/Frontend");
  criar(base + "/css/console.css");
  criar(raiz.filePath("projeto/Frontend2/vizinho.txt"));
  // Links for the cases below: one to a file outside the tree, one into the sibling Frontend2, one
  // to a file inside, and one to the parent projeto.
  QFile::link("/etc/hostname", base + "/fora.txt");
  QFile::link(raiz.filePath("projeto/Frontend2/vizinho.txt"), base + "/vizinho.txt");
  QFile::link(base + "/css/console.css", base + "/dentro.css");
  QFile::link(raiz.filePath("projeto"), base + "/acima");
  struct Caso {
    QString caminho;
    std::optional<QString> servido;
  };
  // A path is served only when it names an existing regular file whose resolved location stays
  // inside base, and the resolved path is returned. Doubled slashes collapse, and an inside link
  // resolves to its target. Dot segments, backslashes, an embedded NUL, folders, the bare root and
  // links leading out are refused, including Frontend2, whose path starts with the same text as
  // base.
  const std::vector<Caso> casos = {
      {"/index.html", base + "/index.html"},
      {"/css/console.css", base + "/css/console.css"},
      {"//css//console.css", base + "/css/console.css"},
      {"/dentro.css", base + "/css/console.css"},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"/css", std::nullopt},
      {"/../Frontend/index.html", std::nullopt},
      {"/css/../index.html", std::nullopt},
      {"/./index.html", std::nullopt},
      {"/fora.txt", std::nullopt},
      {"/vizinho.txt", std::nullopt},
      {"/acima/Frontend2/vizinho.txt", std::nullopt},
      {"/css\\..\\index.html", std::nullopt},
      {QString("/index.html") + QChar(0), std::nullopt},
      {"/nao-existe.js", std::nullopt},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(FrontendLocal::arquivoServido(base, caso.caminho), caso.servido) << caso.caminho.toStdString();
  }
  // An empty base serves nothing.
  EXPECT_EQ(FrontendLocal::arquivoServido(QString(), "/index.html"), std::nullopt);
}

}  // namespace
}  // namespace kv
