// What the first voice action pays on top of a running client: linked as the client is (no media
// stack), it loads the voice module, makes a room and reads the sound devices, and prints the
// milliseconds each step took as one JSON line.
#include "voice/api/MediaStackLoader.h"
#include "voice/api/VoiceRoom.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    QString error;
    parlino::voice::MediaStack* stack =
        parlino::voice::MediaStackLoader::load(QStringLiteral(PARLINO_VOICE_MODULE), &error);
    if (!stack) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 loadNs = timer.nsecsElapsed();
    parlino::voice::VoiceRoom room(*stack, {});
    const qint64 roomNs = timer.nsecsElapsed();
    const auto inputs = stack->inputDevices();
    const auto outputs = stack->outputDevices();
    const qint64 devicesNs = timer.nsecsElapsed();
    std::printf("{\"loadMs\":%.2f,\"roomMs\":%.2f,\"devicesMs\":%.2f,\"devices\":%lld}\n",
                double(loadNs) / 1e6, double(roomNs - loadNs) / 1e6,
                double(devicesNs - roomNs) / 1e6,
                static_cast<long long>(inputs.size() + outputs.size()));
    return 0;
}
