#include "allocator.h"
#include "app_context.h"
#include "net/http_client.h"
#include "platform/deferred_credential_store.h"
#include "platform/desktop_screen_orientation.h"
#include "platform/desktop_url_opener.h"
#include "platform/fallback_credential_store.h"
#include "platform/keychain_credential_store.h"
#include "platform/media_plugin.h"
#include "platform/plugin_print_service.h"
#include "resources.h"
#include "services/app_config.h"
#include "services/local_store.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

Q_IMPORT_QML_PLUGIN(TallivoScannerPlugin)

namespace {

QUrl mainQmlUrl() {
    return QUrl(QStringLiteral("qrc:/qt/qml/TallivoScanner/Main.qml"));
}

std::unique_ptr<QSettings> openSettingsFile() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return std::make_unique<QSettings>(dir + QStringLiteral("/settings.ini"), QSettings::IniFormat);
}

// The window is shown only once the platform has acknowledged the orientation request.
QCoro::Task<void> showWhenOriented(tallivo::ScreenOrientation *orientation,
                                   QQmlApplicationEngine *engine, tallivo::AppContext *context) {
    try {
        co_await orientation->requestPortraitUp();
    } catch (const std::exception &error) {
        // The window matters more than the orientation: show it anyway.
        qWarning() << "Portrait orientation request failed:" << error.what();
    }
    engine->setInitialProperties({{QStringLiteral("appContext"), QVariant::fromValue(context)}});
    engine->load(mainQmlUrl());
    if (engine->rootObjects().isEmpty())
        QCoreApplication::exit(1);
}

// The start-up benchmark times exec to the first drawn frame, then needs the process gone.
void exitAfterFirstFrame(QQmlApplicationEngine &engine) {
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [](QObject *root) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        if (!window)
            return;
        const auto report = [] {
            // With the CPU time of all threads so far, which the benchmark compares as well.
            std::printf("first frame cpu_us=%lld\n",
                        static_cast<long long>(std::clock()) * 1000000 / CLOCKS_PER_SEC);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        };
        QObject::connect(window, &QQuickWindow::frameSwapped, window, report,
                         Qt::SingleShotConnection);
    });
}

// --help, --version and --check-config answer on the terminal, without a window (and so without a
// display). Returns the exit status, or -1 to start the program.
int answerCommandLine(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Door check-in client: scan tickets, check guests in and out, print "
                       "their badges."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption checkConfig(
        QStringLiteral("check-config"),
        QStringLiteral("Check the configuration file the program would use, print which one it "
                       "is and the result, and exit (0: usable, 2: refused)."));
    parser.addOption(checkConfig);
    // The window system's own options (-platform, -geometry, ...) are Qt's to read.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // No application object yet: the help names the program itself.
    const auto helpText = [&parser] {
        return parser.helpText().replace(QStringLiteral("<executable_name>"),
                                         QStringLiteral("tallivo-scanner"));
    };
    if (!parser.parse(arguments)) {
        bool qtOption = false;
        for (const QString &argument : arguments.mid(1))
            qtOption = qtOption || (argument.startsWith(QLatin1Char('-')) &&
                                    !argument.startsWith(QLatin1String("--")));
        if (qtOption)
            return -1;
        std::fprintf(stderr, "%s\n%s", qPrintable(parser.errorText()), qPrintable(helpText()));
        return 2;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::printf("%s", qPrintable(helpText()));
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(checkConfig)) {
        const QString named = qEnvironmentVariable("TALLIVO_SCANNER_CONFIG");
        const QString file = !named.isEmpty() ? named : tallivo::AppConfig::findSiteFile();
        std::printf("Configuration: %s\n",
                    file.isEmpty() ? "no file; the build's defaults" : qPrintable(file));
        try {
            tallivo::AppConfig::load();
        } catch (const tallivo::ConfigError &error) {
            std::printf("Refused: %s\n", error.what());
            return 2;
        }
        std::printf("Usable.\n");
        return 0;
    }
    return -1;
}

// A refused configuration stops the start. Started from the desktop's menu there is no terminal
// to read stderr: the same message comes in a small window as well.
void showConfigError(const QString &message) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal"))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tallivo Scanner"),
                    QStringLiteral("Tallivo Scanner kann nicht starten: Die Konfiguration wurde "
                                   "abgelehnt."),
                    QMessageBox::Close);
    box.setInformativeText(message);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

} // namespace

int main(int argc, char *argv[]) {
    tallivo::tuneAllocator();
    QApplication::setOrganizationName(QStringLiteral("tallivo"));
    QApplication::setApplicationName(QStringLiteral("tallivo-scanner"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tallivo Scanner"));
    QApplication::setApplicationVersion(QStringLiteral(TALLIVO_VERSION));
    if (const int status = answerCommandLine(argc, argv); status >= 0)
        return status;
    // Ties the window to the installed desktop entry (its icon and name in docks and switchers).
    QGuiApplication::setDesktopFileName(tallivo::AppConfig::appId());
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The first image the window loads makes Qt Quick ask for every image format, which loads
    // each image-format plug-in and its libraries; done here on a worker, that overlaps the
    // window's compile instead of holding up its first frame.
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });

    // The window's QML compiles on the engine's loader thread while this thread reads the
    // configuration and registers the fonts; load() below takes the compiled result (or waits
    // for it). The engine is made before the parts the window refers to, so it is ended
    // explicitly before them.
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto compiling =
        std::make_unique<QQmlComponent>(engine.get(), mainQmlUrl(), QQmlComponent::Asynchronous);

    tallivo::AppConfig config;
    try {
        config = tallivo::AppConfig::load();
    } catch (const tallivo::ConfigError &error) {
        std::fprintf(stderr, "Tallivo Scanner cannot start: %s\n", error.what());
        compiling.reset();
        engine.reset();
        showConfigError(QString::fromUtf8(error.what()));
        return 2;
    }

    const QStringList missingFonts = tallivo::loadBundledFonts();
    for (const QString &font : missingFonts)
        qWarning("Font not loaded: %s", qPrintable(font));
    QFont font(QString::fromLatin1(tallivo::kInterfaceFontFamily));
    QApplication::setFont(font);

    // The extra CAs are parsed on a worker: that loads the TLS libraries, which the window does
    // not need. The configuration check above has made sure each file holds a certificate block.
    std::function<QList<QSslCertificate>()> extraCa;
    if (!config.extraCaCertificates.isEmpty())
        extraCa = [config] { return config.caCertificates(); };
    tallivo::HttpClient http(std::move(extraCa));
    // Without a usable keychain the session is held in memory for this run (and said so).
    const auto keychain = std::make_shared<tallivo::FallbackCredentialStore>(
        std::make_shared<tallivo::KeychainCredentialStore>(QStringLiteral("tallivo-scanner")));
    const auto credentials = std::make_shared<tallivo::DeferredCredentialStore>(keychain);
    tallivo::LocalStore store(openSettingsFile(), credentials);
    tallivo::PluginPrintService printService;
    tallivo::MediaPluginLoader mediaPlugin(
        tallivo::installedPluginFile(QStringLiteral("libtallivo-media.so")),
        QStringLiteral("media"));
    tallivo::DesktopUrlOpener urlOpener;
    tallivo::DesktopScreenOrientation orientation;
    tallivo::AppContext context(tallivo::ServiceContext{&config, &store, &http}, &printService,
                                &urlOpener, &mediaPlugin);
    context.watchCredentials(keychain.get());

    if (qEnvironmentVariableIsSet("TALLIVO_SCANNER_EXIT_AFTER_FIRST_FRAME"))
        exitAfterFirstFrame(*engine);
    // The package check makes sure the installed program finds its plug-ins.
    if (qEnvironmentVariableIsSet("TALLIVO_SCANNER_LOAD_PLUGINS")) {
        for (const auto &[kind, error] :
             {std::pair("media", mediaPlugin.load()), std::pair("print", printService.load())})
            std::printf("%s plug-in: %s\n", kind, error.isEmpty() ? "loaded" : qPrintable(error));
        std::fflush(stdout);
    }
    // What the first request and the session need is made ready once the first frame is out, not
    // before it; a window that is not drawn soon (started minimised) does not hold them longer.
    const auto afterFirstFrame = [&http, credentials, done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true))
            return;
        credentials->release();
        http.prepareInBackground();
        // Docks and task switchers show it; drawing the SVG need not hold up the first frame.
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/de.tallivo.scanner.svg")));
    };
    QObject::connect(engine.get(), &QQmlApplicationEngine::objectCreated, &http,
                     [&http, afterFirstFrame](QObject *root) {
                         if (auto *window = qobject_cast<QQuickWindow *>(root)) {
                             QObject::connect(window, &QQuickWindow::frameSwapped, &http,
                                              afterFirstFrame, Qt::SingleShotConnection);
                             QTimer::singleShot(std::chrono::seconds(2), &http, afterFirstFrame);
                         }
                     });
    showWhenOriented(&orientation, engine.get(), &context);
    const int status = QApplication::exec();
    compiling.reset();
    engine.reset();
    return status;
}
