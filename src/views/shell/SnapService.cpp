#include "views/shell/SnapService.h"

#include "service/Endpoints.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcSnapService, "parlino.snap")

namespace parlino::views {

namespace {
QString serviceProgram()
{
    const QString configured = qEnvironmentVariable("PARLINO_LOCALSERVICE");
    if (!configured.isEmpty())
        return configured;
    // The snapshot tool sits in <build>/tools/snapshot, the service in <build>/localservice.
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../../localservice/parlino-localservice");
}
} // namespace

SnapService::SnapService(QObject* owner)
    : QObject(owner)
    , m_process(new QProcess(this))
{}

SnapService::~SnapService()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(3000)) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

SnapService* SnapService::start(QObject* owner)
{
    const QString program = serviceProgram();
    if (!QFileInfo(program).isExecutable()) {
        qCWarning(lcSnapService).noquote()
            << "[snap] no local service at" << program << "- build parlino-localservice";
        return nullptr;
    }
    auto* service = new SnapService(owner);
    QProcess& process = *service->m_process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                            QStringLiteral("demo")});
    static const QRegularExpression kListening(
        QStringLiteral(R"(listening on (http://127\.0\.0\.1:\d+))"));
    QString log;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        log += QString::fromUtf8(process.readAll());
        const auto match = kListening.match(log);
        if (match.hasMatch()) {
            service->m_origin = match.captured(1);
            service::Endpoints::overrideOrigins(service->m_origin, service->m_origin);
            return service;
        }
    }
    qCWarning(lcSnapService) << "[snap] the local service did not start";
    delete service;
    return nullptr;
}

} // namespace parlino::views
