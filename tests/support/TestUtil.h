#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// Readable texts in assertion failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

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

// Collects warnings raised while it lives, e.g. QML runtime warnings from loading a view.
class WarningCollector
{
public:
    WarningCollector()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&handle);
    }
    ~WarningCollector()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    WarningCollector(const WarningCollector&) = delete;
    WarningCollector& operator=(const WarningCollector&) = delete;

    const QStringList& warnings() const { return m_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // QtInfoMsg sorts above QtWarningMsg, so list the kinds rather than compare them.
        if (s_current && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg))
            s_current->m_warnings << message;
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    inline static WarningCollector* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};

} // namespace parlino::test
