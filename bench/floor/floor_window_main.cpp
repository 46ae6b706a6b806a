// The floor of a cold start: the least a Qt Quick Controls program does to show a window with a
// text field. With TALLIVO_SCANNER_EXIT_AFTER_FIRST_FRAME set it behaves like tallivo-scanner
// does then: "first frame" on stdout once the first frame is drawn, and the program ends. Its CPU
// time and its peak, resident and anonymous memory at that moment follow on the same line.
#include "measure.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

namespace {

QByteArray firstFrameFields() {
    return " cpu_us=" + QByteArray::number(qint64(std::clock()) * 1000000 / CLOCKS_PER_SEC) +
           tallivo::bench::memoryFields(tallivo::bench::procMemory());
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    if (qEnvironmentVariableIsSet("TALLIVO_SCANNER_EXIT_AFTER_FIRST_FRAME")) {
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreated, &app, [&app](QObject *root) {
                if (auto *window = qobject_cast<QQuickWindow *>(root))
                    QObject::connect(
                        window, &QQuickWindow::frameSwapped, &app,
                        [] {
                            std::printf("first frame%s\n", firstFrameFields().constData());
                            std::fflush(stdout);
                            QCoreApplication::exit(0);
                        },
                        Qt::SingleShotConnection);
            });
    }
    engine.load(QUrl(QStringLiteral("qrc:/bench/FloorWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
