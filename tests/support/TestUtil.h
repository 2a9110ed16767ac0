#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace parlino::test {

inline QString sourcePath(const QString& relative)
{
    return QStringLiteral(PARLINO_SOURCE_DIR "/") + relative;
}

// Spins the event loop until the condition holds or the deadline passes.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace parlino::test
