/*
 * Starts the local service process. It parses and checks the command line, then builds the REST
 * service, chat hub, hub transport and media server, and wires them to each other by reference.
 * Next it loads the update signing key, binds the ports, loads saved state or seeds demo data, and
 * optionally serves https and the control interface. Finally it prints the chosen addresses and
 * runs the Qt event loop. Option errors exit with code 2, and failures to bind or to read the
 * state file exit with code 1.
 */
#include "control/ControlServer.h"
#include "hub/HubServer.h"
#include "livekit/RtcServer.h"
#include "realtime/ChatHub.h"
#include "realtime/HubRealtime.h"
#include "rest/LocalService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QWebSocket>
#include <sodium.h>

namespace {
// Writes the parsed value to out and reports whether it is a number inside the inclusive range
// [min, max]. An option that was not given leaves out untouched and counts as valid. For example,
// "--port 70000" and "--port abc" both return false, while leaving out --port keeps the caller's
// default.
bool parseNumber(const QCommandLineParser& parser, const QString& name, qint64 min, qint64 max,
                 qint64& out)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    out = parser.value(name).toLongLong(&ok);
    return ok && out >= min && out <= max;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("parlino-localservice");
    QTextStream err(stderr);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription("The local Parlino service on 127.0.0.1.");
    parser.addHelpOption();
    parser.addOptions({
        {"port", "Service port (default 5080; 0 picks a free one).", "port", "5080"},
        {"seed", "Initial data: demo or empty (default demo).", "seed", "demo"},
        {"control-port", "Port of the test control interface (off when absent).", "port"},
        {"tls-port",
         "Also serve over https on this port (0 picks a free one) with a self-signed "
         "certificate made at start (off when absent).",
         "port"},
        {"media-tls",
         "With --tls-port, also serve the media server there; voice joins then hand out its wss "
         "address."},
        {"token-lifetime", "Access token lifetime in seconds (default 900).", "seconds", "900"},
        {"state", "JSON file the state is loaded from and saved to.", "file"},
        {"signing-key", "File whose bytes derive the token signing key (default: random).", "file"},
        {"update-key",
         "minisign secret-key file that signs the update feed (an encrypted key takes its "
         "password from PARLINO_UPDATE_KEY_PASSWORD).",
         "file"},
        {"update-dir", "Folder with release.json and the release archives to offer.", "dir"},
    });
    parser.process(app);

    ls::ServiceOptions options;
    // These defaults matter because parseNumber does not touch them when an option is absent.
    // controlPort and tlsPort are only used after their own option is checked with isSet.
    qint64 port = 5080;
    qint64 controlPort = 0;
    qint64 tlsPort = 0;
    // The || chain stops at the first bad value. The token lifetime must be between 5 seconds and
    // 30 days, which is 30*24*3600 = 2,592,000 seconds.
    if (!parseNumber(parser, "port", 0, 65535, port) ||
        !parseNumber(parser, "control-port", 0, 65535, controlPort) ||
        !parseNumber(parser, "tls-port", 0, 65535, tlsPort) ||
        !parseNumber(parser, "token-lifetime", 5, 30LL * 24 * 3600, options.tokenLifetimeSeconds)) {
        err << "[localservice] invalid number in the options\n";
        return 2;
    }
    options.stateFile = parser.value("state");
    if (parser.isSet("signing-key")) {
        QFile keyFile(parser.value("signing-key"));
        // Files shorter than 32 bytes are refused. Longer files are read whole, and every byte
        // goes into the key derivation.
        if (!keyFile.open(QIODevice::ReadOnly) || keyFile.size() < 32) {
            err << "[localservice] the signing key file must hold at least 32 bytes\n";
            return 2;
        }
        options.signingKey = keyFile.readAll();
    }
    const QString seed = parser.value("seed");
    // The seed name is checked even when a state file will later be loaded and the seed goes
    // unused.
    if (seed != "demo" && seed != "empty") {
        err << "[localservice] --seed takes demo or empty\n";
        return 2;
    }

    // The order of construction follows the references. chatHub holds service.core(), hub holds
    // chatHub, and realtime holds hub. Stack objects are destroyed in reverse order, so each one
    // outlives everything that refers to it.
    ls::LocalService service(options);
    ls::ChatHub chatHub(service.core());
    ls::HubServer hub(chatHub);
    ls::HubRealtime realtime(hub);
    service.core().setRealtime(&realtime);
    hub.attach(service.http());
    // The media server shares the core's signer and clock rather than having its own.
    ls::RtcServer rtc(service.core().signer(), service.core().clock);
    rtc.attach(service.http());
    // The voice state and the media session end together, whichever side ends first.
    service.core().setVoiceEndedHandler([&rtc](const QString& room, const QString& userId) {
        rtc.removeParticipant(room, userId);
    });
    // rtc is also the context object, so the connection is cut if rtc is destroyed first.
    QObject::connect(&rtc, &ls::RtcServer::participantLeft, &rtc,
                     [&service](const QString& room, const QString& identity) {
                         service.core().endVoiceForMedia(room, identity);
                     });
    // The hub passes on WebSocket upgrades it does not handle itself. rtc.accept refuses any path
    // that is not an /rtc path.
    hub.setOtherSocketHandler(
        [&rtc](std::unique_ptr<QWebSocket> socket) { rtc.accept(std::move(socket)); });

    // This pairing is checked before any key or folder is loaded, so a bad combination fails
    // without side effects.
    if (parser.isSet("update-dir") && !parser.isSet("update-key")) {
        err << "[localservice] --update-dir needs --update-key: releases are only offered signed\n";
        return 2;
    }
    if (parser.isSet("update-key")) {
        // The password comes from the environment only and leaves it once read.
        QByteArray password = qgetenv("PARLINO_UPDATE_KEY_PASSWORD");
        qunsetenv("PARLINO_UPDATE_KEY_PASSWORD");
        const auto error = service.updates().loadKey(parser.value("update-key"), password);
        // The local copy is wiped before the error is checked, so the password is cleared on
        // success and on failure alike.
        sodium_memzero(password.data(), size_t(password.size()));
        if (error) {
            err << "[localservice] " << *error << "\n";
            return 2;
        }
    }
    if (parser.isSet("update-dir")) {
        // This runs after loadKey, so when both options are given the folder is published only
        // once the key has loaded without error.
        if (const auto error = service.updates().publishFolder(parser.value("update-dir"))) {
            err << "[localservice] the update folder cannot be offered: " << *error << "\n";
            return 2;
        }
    }

    // Listening first: the demo data holds addresses on the service's own origin.
    if (!service.listen(quint16(port))) {
        err << "[localservice] cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    bool loaded = false;
    // A state file is read only if it already exists. A path that does not exist yet falls through
    // to seeding, just as having no --state option does.
    if (!options.stateFile.isEmpty() && QFile::exists(options.stateFile)) {
        QString error;
        if (!service.loadState(&error)) {
            err << "[localservice] the state file cannot be read: " << error << "\n";
            return 1;
        }
        loaded = true;
    }
    if (!loaded)
        service.seed(seed);
    if (parser.isSet("tls-port")) {
        QString error;
        // Passing 0 as the port lets the system pick one, which is why tlsPort() is printed below
        // rather than the tlsPort variable.
        if (!service.listenTls(quint16(tlsPort), &error)) {
            err << "[localservice] cannot serve https on 127.0.0.1:" << tlsPort << ": " << error
                << "\n";
            return 1;
        }
        if (parser.isSet("media-tls")) {
            // The /rtc routes are added to the https server as well. Its WebSocket upgrades are
            // then drained in a loop, because one newWebSocketConnection signal can leave several
            // connections pending.
            rtc.attach(service.https());
            QObject::connect(&service.https(), &QAbstractHttpServer::newWebSocketConnection, &rtc,
                             [&service, &rtc] {
                                 QHttpServer& https = service.https();
                                 while (https.hasPendingWebSocketConnections()) {
                                     if (auto socket = https.nextPendingWebSocketConnection())
                                         rtc.accept(std::move(socket));
                                 }
                             });
            // This passes the port actually bound, not the requested one, so a request for port 0
            // still gives the real wss port.
            service.core().setMediaTlsPort(service.tlsPort());
        }
    }
    // The control server is always built and connected to rtc, but it listens only when
    // --control-port is given.
    ls::ControlServer control(service);
    control.setRtcServer(&rtc);
    if (parser.isSet("control-port") && !control.listen(quint16(controlPort))) {
        err << "[localservice] cannot listen on 127.0.0.1:" << controlPort << "\n";
        return 1;
    }

    // This prints service.port(), the port actually bound, which differs from the option when
    // --port 0 was used.
    out << "[localservice] listening on http://127.0.0.1:" << service.port() << "\n";
    if (parser.isSet("tls-port"))
        out << "[localservice] https on https://127.0.0.1:" << service.tlsPort() << "\n";
    if (parser.isSet("control-port"))
        out << "[localservice] control interface on http://127.0.0.1:" << control.port() << "\n";
    if (service.updates().key())
        out << "[localservice] update feed signed with key " << service.updates().key()->keyId()
            << "\n";
    if (loaded)
        out << "[localservice] state loaded from " << options.stateFile << "\n";
    const ls::DemoAccount& demo = service.demoAccount();
    if (!demo.identifier.isEmpty())
        out << "[localservice] demo account: " << demo.identifier << " / " << demo.password << "\n";
    out.flush();
    // The event loop runs until the application quits, and its result becomes the process exit
    // code.
    return app.exec();
}
