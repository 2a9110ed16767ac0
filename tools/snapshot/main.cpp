// parlino-snap --view <name> --out <file.png> [--size 1280x800] [--list]
#include "SnapRegistry.h"
#include "host/HostApp.h"
#include "service/SecretStore.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <cstdio>

using parlino::snapshot::SnapRegistry;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"view", "Name of the view to render.", "name"});
    parser.addOption({"out", "PNG file to write.", "file"});
    parser.addOption({"size", "Window size, WIDTHxHEIGHT.", "size", "1280x800"});
    parser.addOption({"list", "List the views that can be rendered."});
    parser.process(app);

    auto& registry = SnapRegistry::instance();
    if (parser.isSet("list")) {
        for (const QString& name : registry.names())
            std::printf("%-16s %s\n", qPrintable(name), qPrintable(registry.description(name)));
        return 0;
    }
    const QString name = parser.value("view");
    const auto* factory = registry.find(name);
    if (!factory || !parser.isSet("out")) {
        std::fprintf(stderr, "unknown view '%s' or no --out; views: %s\n", qPrintable(name),
                     qPrintable(registry.names().join(", ")));
        return 2;
    }
    const QStringList size = parser.value("size").split('x');
    const int width = size.value(0).toInt(), height = size.value(1).toInt();
    if (width < 100 || height < 100) {
        std::fprintf(stderr, "bad --size '%s'\n", qPrintable(parser.value("size")));
        return 2;
    }

    auto engine = parlino::host::createEngine();
    // Snapshots never touch the user's keychain.
    parlino::service::MemorySecretStore secrets;
    parlino::context::AppContext context(secrets);
    context.attach(*engine);
    auto window = (*factory)(*engine, context);
    if (!window) {
        std::fprintf(stderr, "view '%s' could not be built\n", qPrintable(name));
        return 1;
    }
    window->resize(width, height);
    window->show();
    // Let asynchronous images and bindings settle before the grab.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(parser.value("out"), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(parser.value("out")));
        return 1;
    }
    std::printf("%s\n", qPrintable(parser.value("out")));
    return 0;
}
