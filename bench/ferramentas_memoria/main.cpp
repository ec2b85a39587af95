// Resident memory after 1 and after 15 visits to the tools section while a
// 100 000-character text sits in the clinical tool: once as the
// de-identified result, once only in the note editor. Each case runs in a
// process of its own (this program starts itself again), so that one cannot
// inherit the other's memory. Prints figures and the ratio; never fails.

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <cstdio>

#include "InterfaceModel.hpp"
#include "Preparo.hpp"
#include "WorkspaceModel.hpp"

Q_IMPORT_QML_PLUGIN(KestrovaPlugin)

namespace {

constexpr int kVisitas = 15;
constexpr qsizetype kCaracteres = 100'000;

long memoriaResidenteKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& linha : status.readAll().split('\n')) {
    if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

// Runs the event loop for `ms` so the screens load, lay out and draw; with
// `secao`, that section is chosen from inside the loop, as a click or a key
// does in the application. Spinning processEvents() from main() instead would
// never run the deleteLater() of the section the Loader lets go (deferred
// deletes posted outside any event loop wait for one), so every visit's tree
// would stay alive: a growth of the bench, not of the application.
void esperar(int ms, kv::InterfaceModel* interface = nullptr, const QString& secao = {}) {
  QEventLoop laco;
  if (interface) QTimer::singleShot(0, &laco, [interface, secao] { interface->setSecao(secao); });
  QTimer::singleShot(ms, &laco, &QEventLoop::quit);
  laco.exec();
}

// Bytes malloc has handed out and not had back: what the screens hold,
// without what the allocator keeps free for later.
double heapEmUsoMb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Synthetic clinical lines, no real data, cut at exactly kCaracteres.
QString textoLongo() {
  const QString linha = QStringLiteral("Paciente Exemplo, 3 anos, febre há dois dias; Hb 10,2; conduta expectante.\n");
  QString texto;
  while (texto.size() < kCaracteres) texto += linha;
  texto.truncate(kCaracteres);
  return texto;
}

int rodarCaso(const QString& caso) {
  kv::WorkspaceModel workspace;
  QProcessEnvironment ambiente;
  ambiente.insert(QStringLiteral("KESTROVA_SEM_SPLASH"), QStringLiteral("1"));
  kv::InterfaceModel interface(&workspace, ambiente);
  if (caso == QLatin1String("resultado")) {
    workspace.setTextoBruto(textoLongo());
    workspace.desidentificar();
  } else {
    workspace.setNota(textoLongo());
  }
  QQmlApplicationEngine motor;
  kv::prepararMotor(motor, workspace, interface);
  motor.loadData(
      "import QtQuick\nimport Kestrova\nWindow { width: 1280; height: 800; visible: true; Espaco { anchors.fill: "
      "parent } }");
  if (motor.rootObjects().isEmpty()) return 1;
  esperar(500);
  long depoisDe1 = -1;
  double heapDepoisDe1 = 0;
  for (int visita = 1; visita <= kVisitas; ++visita) {
    esperar(400, &interface, QStringLiteral("Ferramentas"));
    if (visita == 1) {
      depoisDe1 = memoriaResidenteKb();
      heapDepoisDe1 = heapEmUsoMb();
    }
    esperar(200, &interface, QStringLiteral("Hoje"));
  }
  esperar(400, &interface, QStringLiteral("Ferramentas"));
  const long depoisDe15 = memoriaResidenteKb();
  const double heapDepoisDe15 = heapEmUsoMb();
  // What of the growth is memory freed but kept by the allocator.
  malloc_trim(0);
  const long aparado = memoriaResidenteKb();
  std::printf(
      "%-10s visita 1: %6.1f MB   visita %d: %6.1f MB   razão %.3f   (devolvendo o livre ao sistema: %6.1f MB; "
      "heap em uso %5.1f → %5.1f MB)\n",
      qPrintable(caso), depoisDe1 / 1024.0, kVisitas, depoisDe15 / 1024.0,
      depoisDe1 > 0 ? static_cast<double>(depoisDe15) / depoisDe1 : 0.0, aparado / 1024.0, heapDepoisDe1,
      heapDepoisDe15);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    // One process per case, each with the same environment.
    QCoreApplication app(argc, argv);
    std::printf("RSS com um texto de %lld caracteres, Ferramentas > Clínico, %d visitas\n",
                static_cast<long long>(kCaracteres), kVisitas);
    std::fflush(stdout);
    for (const char* caso : {"resultado", "nota"}) {
      QProcess filho;
      filho.setProcessChannelMode(QProcess::ForwardedChannels);
      filho.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(caso)});
      filho.waitForFinished(120'000);
    }
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QtWebEngineQuick::initialize();
  QGuiApplication app(argc, argv);
  kv::prepararAparencia();
  return rodarCaso(QString::fromLocal8Bit(argv[1]));
}
