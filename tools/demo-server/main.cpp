// tallivo-demo-server [--port N] [--print-config FILE] [--lookup-delay-ms MS] [--log-requests]:
// the reference event server for demos.
#include "demo_data.h"
#include "demo_server.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QGuiApplication>
#include <QSettings>

#include <cstdio>

using namespace tallivo::demo;

namespace {

void printEnvironment(const Environment &env, const QString &baseUrl) {
    std::printf("\n%s: %s\n", qPrintable(env.name), qPrintable(baseUrl));
    std::printf("  Accounts:\n");
    for (const Account &account : env.accounts) {
        // qPrintable() points into a temporary that lives only until the end of the full
        // expression, so its result goes straight into printf and is not stored. That covers the
        // two-factor suffix too.
        std::printf("    %-28s password \"%s\"%s\n", qPrintable(account.email),
                    qPrintable(account.password),
                    account.tfaCode.isEmpty()
                        ? ""
                        : qPrintable(QStringLiteral(", two-factor code %1").arg(account.tfaCode)));
    }
    std::printf("  Ticket texts:\n");
    for (const Registration &registration : env.registrations) {
        // The pointer can be null when no event has this id; the listing then shows the id in
        // place of the name.
        const Event *event = env.findEvent(registration.eventId);
        std::printf("    %s   (%s %s, %d escort(s), %s)\n",
                    qPrintable(ticketText(baseUrl, registration.ticketCode)),
                    qPrintable(registration.main.firstName), qPrintable(registration.main.lastName),
                    int(registration.escorts.size()),
                    qPrintable(event ? event->displayName : registration.eventId));
    }
}

bool writeClientConfig(const QString &file, const DemoServer &server) {
    QSettings ini(file, QSettings::IniFormat);
    // Drops whatever an existing file held, so only the keys set below remain.
    ini.clear();
    ini.setValue(QStringLiteral("prodBaseUrl"), server.baseUrl().toString());
    ini.setValue(QStringLiteral("testBaseUrl"), server.testBaseUrl().toString());
    ini.setValue(QStringLiteral("oauthClientId"), server.options().clientId);
    ini.setValue(QStringLiteral("oauthClientSecret"), server.options().clientSecret);
    ini.setValue(QStringLiteral("extraCaCertificates"), QStringList{server.caCertificateFile()});
    // setValue() only changes the settings in memory. Writing them out now lets status() report a
    // file that cannot be written.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace

int main(int argc, char **argv) {
    // Badges are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it. A value
    // already in the environment wins.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tallivo-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Tallivo reference event server"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (default 8443; 0: any)."),
                                        QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption configOption(
        QStringLiteral("print-config"),
        QStringLiteral("Write an INI file for the client (base URLs, client credentials, CA)."),
        QStringLiteral("FILE"));
    const QCommandLineOption lookupDelayOption(
        QStringLiteral("lookup-delay-ms"),
        QStringLiteral("Answer every visitor information request this much later (a slow "
                       "server)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption logRequestsOption(
        QStringLiteral("log-requests"), QStringLiteral("Print each request's method and path."));
    parser.addOption(portOption);
    parser.addOption(configOption);
    parser.addOption(lookupDelayOption);
    parser.addOption(logRequestsOption);
    // Exits the process itself after --help or on an unknown option.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // Checked before the cast to quint16, which would wrap 65536 to 0 and so ask for any free
    // port. "abc" and "-1" already fail in toUInt().
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "--port needs a number from 0 to 65535\n");
        return 2;
    }

    DemoServerOptions options;
    bool delayOk = false;
    options.lookupDelayMs = parser.value(lookupDelayOption).toInt(&delayOk);
    // "-5" parses as a number, so the sign needs its own test. Bad arguments exit with 2, failures
    // to listen or to write the file with 1.
    if (!delayOk || options.lookupDelayMs < 0) {
        std::fprintf(stderr, "--lookup-delay-ms needs a number of milliseconds\n");
        return 2;
    }
    options.logRequests = parser.isSet(logRequestsOption);
    DemoServer server(options);
    // start() prints its own message on failure. It must come before the URLs are read below,
    // because with --port 0 the port is only known once the server listens.
    if (!server.start(quint16(port)))
        return 1;

    // Loaded here only for the printout: this copy is not handed to the server, so changing it
    // would not affect any answer.
    const Seed seed = loadSeed(server.options().seedFile, QDateTime::currentMSecsSinceEpoch());
    std::printf("Tallivo demo server\n");
    std::printf("  Produktiv base URL: %s\n", qPrintable(server.baseUrl().toString()));
    std::printf("  Test base URL:      %s\n", qPrintable(server.testBaseUrl().toString()));
    std::printf("  CA certificate:     %s\n", qPrintable(server.caCertificateFile()));
    std::printf("  OAuth client:       %s / %s\n", qPrintable(server.options().clientId),
                qPrintable(server.options().clientSecret));
    printEnvironment(seed.produktiv, server.baseUrl().toString());
    printEnvironment(seed.test, server.testBaseUrl().toString());

    if (parser.isSet(configOption)) {
        // A failed write ends the program, and the server with it, so a script is not left waiting
        // on a server whose configuration it never got.
        if (!writeClientConfig(parser.value(configOption), server)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(configOption)));
            return 1;
        }
        std::printf("\nClient configuration written to %s\n",
                    qPrintable(parser.value(configOption)));
    }
    std::printf("\nRunning until stopped (Ctrl+C).\n");
    // Output to a pipe or file is block-buffered and exec() keeps running, so without the flush a
    // process reading it might not see the URLs until the server ends.
    std::fflush(stdout);
    return app.exec();
}
