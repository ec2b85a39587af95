#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FrontendLocal.hpp"

namespace kv {
namespace {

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
    QDir().mkpath(raiz.filePath("projeto/a/b/c/d/e"));
    QDir().mkpath(raiz.filePath("app/bin"));
  }
  QString dir(const QString& relativo) const { return raiz.filePath(relativo); }
  QTemporaryDir raiz;
};

TEST_F(FrontendLocalTest, FindsThePageInTheStartDirectoryOrUpToFourAncestors) {
  const QUrl esperado = QUrl::fromLocalFile(QDir::cleanPath(dir("projeto/Frontend/index.html")));
  EXPECT_EQ(FrontendLocal::url(dir("app/bin"), dir("projeto")), esperado);
  EXPECT_EQ(FrontendLocal::url(dir("app/bin"), dir("projeto/a/b/c")), esperado);
  EXPECT_EQ(FrontendLocal::url(dir("app/bin"), dir("projeto/a/b/c/d")), esperado);
  // Five levels below is one too far.
  EXPECT_EQ(FrontendLocal::url(dir("app/bin"), dir("projeto/a/b/c/d/e")), std::nullopt);
}

TEST_F(FrontendLocalTest, TheInstalledCopyWinsOverTheWorkingDirectory) {
  criar(dir("app/share/kestrova/Frontend/index.html"));
  EXPECT_EQ(FrontendLocal::url(dir("app/bin"), dir("projeto")),
            QUrl::fromLocalFile(QDir::cleanPath(dir("app/share/kestrova/Frontend/index.html"))));
}

TEST_F(FrontendLocalTest, ADirectoryNamedLikeThePageIsNotThePage) {
  QDir().mkpath(dir("vazio/Frontend/index.html"));
  EXPECT_EQ(FrontendLocal::url(dir("app/bin"), dir("vazio")), std::nullopt);
  EXPECT_EQ(FrontendLocal::url(QString(), QString()), std::nullopt);
}

}  // namespace
}  // namespace kv
