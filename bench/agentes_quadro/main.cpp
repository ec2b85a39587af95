// The real window with "Executar agentes de verdade" on and the flow tool
// shown, while a fake agent tool prints 100 MB in its sandbox: the longest
// frame and the event loop's longest stall, against the same window idle just
// before, until a second after the run ends. Frames are asked for
// continuously, as an animation would. Prints
// figures only; a machine where the sandbox cannot start is reported.
// Under Xvfb when DISPLAY is set, offscreen otherwise.

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <time.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "InterfaceModel.hpp"
#include "Preparo.hpp"
#include "WorkspaceModel.hpp"

Q_IMPORT_QML_PLUGIN(KestrovaPlugin)

namespace {

struct Medida {
  std::vector<double> quadros;  // ms between frames
  double maiorQuadro = 0;
  double quandoMaiorQuadro = 0;  // ms after the measure began, at its end
  double maiorAtraso = 0;        // ms a 5 ms timer came late, at most
  double quandoMaiorAtraso = 0;
  // CPU time the window's thread itself spent in that longest wait: far less
  // than the wait means the thread was not running (a busy machine), not busy.
  double cpuNoMaiorAtraso = 0;
};

double cpuDaThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void imprimir(const char* nome, const Medida& m) {
  std::printf(
      "%s: %zu quadros, mediana %.1f ms, maior quadro %.1f ms (aos %.0f ms), maior atraso do laço %.1f ms (aos %.0f "
      "ms; CPU da janela nele %.1f ms)\n",
      nome, m.quadros.size(), mediana(m.quadros), m.maiorQuadro, m.quandoMaiorQuadro, m.maiorAtraso,
      m.quandoMaiorAtraso, m.cpuNoMaiorAtraso);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QtWebEngineQuick::initialize();
  QGuiApplication app(argc, argv);
  kv::prepararAparencia();

  QTemporaryDir pasta;
  QDir(pasta.path()).mkdir(QStringLiteral("bin"));
  QFile ferramenta(pasta.path() + QStringLiteral("/bin/cursor-agent"));
  ferramenta.open(QIODevice::WriteOnly);
  ferramenta.write(
      "#!/bin/sh\nyes 'uma linha de saída do agente, com texto bastante para encher a tela' | "
      "head -c 104857600\n");
  ferramenta.close();
  ferramenta.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  kv::WorkspaceModel workspace;
  QProcessEnvironment ambiente;
  ambiente.insert(QStringLiteral("KESTROVA_SEM_SPLASH"), QStringLiteral("1"));
  kv::InterfaceModel interface(&workspace, ambiente);
  kv::ExecucaoAgentes::Configuracao configuracao;
  configuracao.caminhoBusca = (pasta.path() + QStringLiteral("/bin")).toStdString();
  kv::ExecucaoAgentes* execucao = workspace.execucao();
  execucao->configurar(std::move(configuracao));

  QQmlApplicationEngine engine;
  kv::prepararMotor(engine, workspace, interface);
  engine.load(QUrl(QStringLiteral("qrc:/Kestrova/qml/Main.qml")));
  if (engine.rootObjects().isEmpty()) return 0;
  auto* janela = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (!janela) return 0;

  interface.setSecao(QStringLiteral("Ferramentas"));
  workspace.setModulo(kv::WorkspaceModel::Modulo::fluxo);
  workspace.setAutorizaTrecho(true);
  workspace.setComando(QStringLiteral("/fluxo planejar ajustar o painel de doses"));
  workspace.enviarComando();

  Medida repouso;
  Medida fluxo;
  Medida* atual = nullptr;
  QElapsedTimer relogio;
  relogio.start();
  double ultimoQuadro = -1;
  double inicioMedida = 0;
  const auto comecar = [&](Medida* medida) {
    atual = medida;
    ultimoQuadro = -1;
    inicioMedida = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
  };
  QObject::connect(janela, &QQuickWindow::frameSwapped, &app, [&] {
    const double agora = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
    if (atual && ultimoQuadro >= 0) {
      const double quadro = agora - ultimoQuadro;
      if (quadro > atual->maiorQuadro) {
        atual->maiorQuadro = quadro;
        atual->quandoMaiorQuadro = agora - inicioMedida;
      }
      atual->quadros.push_back(quadro);
    }
    ultimoQuadro = agora;
    janela->update();
  });
  QTimer batida;
  batida.setInterval(5);
  double ultimaBatida = -1;
  double ultimaCpu = 0;
  QObject::connect(&batida, &QTimer::timeout, &app, [&] {
    const double agora = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
    const double cpu = cpuDaThreadMs();
    if (atual && ultimaBatida >= 0 && agora - ultimaBatida - 5 > atual->maiorAtraso) {
      atual->maiorAtraso = agora - ultimaBatida - 5;
      atual->cpuNoMaiorAtraso = cpu - ultimaCpu;
      atual->quandoMaiorAtraso = agora - inicioMedida;
    }
    ultimaBatida = agora;
    ultimaCpu = cpu;
  });
  batida.start();

  QElapsedTimer duracao;
  Medida local;
  // Settle; the idle window for two seconds; a step approved with the switch
  // off (a local draft: the panel's own change, for comparison); then a new
  // run with the switch on, its first step approved.
  QTimer::singleShot(1500, &app, [&] {
    comecar(&repouso);
    janela->update();
  });
  QTimer::singleShot(3500, &app, [&] {
    comecar(&local);
    workspace.aprovarPasso();
  });
  QTimer::singleShot(5000, &app, [&] {
    atual = nullptr;
    workspace.enviarComando();
    execucao->setAtiva(true);
  });
  QTimer::singleShot(6500, &app, [&] {
    comecar(&fluxo);
    duracao.start();
    workspace.aprovarPasso();
    if (!execucao->executando()) {
      std::printf("agentes_quadro: o passo não iniciou: %s\n", qPrintable(workspace.transcricao()));
      QCoreApplication::quit();
    }
  });
  QObject::connect(execucao, &kv::ExecucaoAgentes::executandoChanged, &app, [&] {
    if (execucao->executando()) return;
    const double segundos = static_cast<double>(duracao.elapsed()) / 1000;
    // The frames that draw the answer and the next step count too.
    QTimer::singleShot(1000, &app, [&, segundos] {
      imprimir("janela parada", repouso);
      imprimir("passo aprovado desligado (rascunho local)", local);
      imprimir("agente imprimindo 100 MB", fluxo);
      std::printf("linhas recebidas %lld (mostradas %lld), %.1f s, fase: %s\n",
                  static_cast<long long>(execucao->descartadas()) + execucao->linhas().size(),
                  static_cast<long long>(execucao->linhas().size()), segundos, qPrintable(workspace.fase()));
      std::printf("alvo: maior quadro abaixo de 50 ms\n");
      QCoreApplication::quit();
    });
  });
  QTimer::singleShot(300'000, &app, [] {
    std::printf("agentes_quadro: não terminou em 5 minutos\n");
    QCoreApplication::quit();
  });
  app.exec();
  return 0;
}
