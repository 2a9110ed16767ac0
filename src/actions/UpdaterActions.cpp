#include "actions/UpdaterActions.h"

#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "state/AppState.h"

#include <QLoggingCategory>
#include <QPointer>
#include <cmath>

Q_LOGGING_CATEGORY(lcGate, "parlino.updater.gate")

namespace parlino::actions {

using state::UpdateGate;
using Phase = state::UpdateGate::Phase;

namespace {

std::optional<qint64> number(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return qint64(value.toDouble());
}

} // namespace

UpdaterActions::UpdaterActions(state::AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
    m_safety.setSingleShot(true);
    connect(&m_safety, &QTimer::timeout, this, [this] {
        if (m_found)
            return;
        qCInfo(lcGate) << "[app] startup updater check exceeded safety timeout, skipping";
        m_state.updateGate.close();
    });
}

UpdaterActions::~UpdaterActions()
{
    cancel();
}

void UpdaterActions::setHost(UpdaterHost host)
{
    m_host = std::move(host);
    // The first frame already shows the gate when a host will check.
    if (m_host.present())
        m_state.updateGate.setGate({Phase::Checking, std::nullopt,
                                    i18n::translate(QStringLiteral("app.updater.startupChecking")),
                                    std::nullopt, 0, std::nullopt});
}

void UpdaterActions::cancel()
{
    ++m_generation;
    m_safety.stop();
    if (m_listener && m_host.unlisten)
        m_host.unlisten(m_listener);
    m_listener = 0;
}

void UpdaterActions::skip()
{
    m_state.updateGate.close();
}

void UpdaterActions::runStartupGate()
{
    cancel();
    if (!m_host.present()) {
        m_state.updateGate.close();
        return;
    }
    gate(m_generation);
}

QCoro::Task<> UpdaterActions::gate(int generation)
{
    QPointer<UpdaterActions> self = this;
    m_found = false;
    m_safety.start(m_safetyMs);
    m_listener = m_host.listenProgress([this, self, generation](const QJsonObject& payload) {
        if (self)
            onProgress(generation, payload);
    });
    auto& gateStore = m_state.updateGate;
    gateStore.setGate({Phase::Checking, std::nullopt,
                       i18n::translate(QStringLiteral("app.updater.startupChecking")), std::nullopt,
                       0, std::nullopt});
    const HostCommandAnswer check = co_await m_host.invoke(QStringLiteral("check_for_app_update"));
    if (!self || generation != m_generation)
        co_return;
    if (!check.ok || !check.value.isObject()) {
        // Nothing offered, or the check failed before anything was found: the app goes on.
        gateStore.close();
        co_return;
    }
    m_found = true;
    m_safety.stop();
    const QJsonObject info = check.value.toObject();
    const QString notes = info.value(QStringLiteral("notes")).toString().trimmed();
    gateStore.setGate(
        {Phase::Downloading, info.value(QStringLiteral("version")).toString(),
         notes.isEmpty() ? i18n::translate(QStringLiteral("app.updater.updateFound")) : notes, 0.0,
         0, std::nullopt});
    const HostCommandAnswer installed =
        co_await m_host.invoke(QStringLiteral("install_app_update"));
    if (!self || generation != m_generation)
        co_return;
    if (!installed.ok) {
        // The host's own texts are not for the user.
        UpdateGate failed = gateStore.gate();
        failed.phase = Phase::Error;
        failed.detail = i18n::translate(QStringLiteral("app.updater.downloadFailed"));
        gateStore.setGate(failed);
    }
}

void UpdaterActions::onProgress(int generation, const QJsonObject& payload)
{
    if (generation != m_generation)
        return;
    auto& gateStore = m_state.updateGate;
    UpdateGate gate = gateStore.gate();
    const QString kind = payload.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("started")) {
        gate.phase = Phase::Downloading;
        gate.version = payload.value(QStringLiteral("version")).toString();
        gate.detail = i18n::translate(QStringLiteral("app.updater.downloading"));
        gate.progress = 0.0;
        gate.downloadedBytes = 0;
        gate.totalBytes = number(payload.value(QStringLiteral("contentLength")));
    } else if (kind == QLatin1String("progress")) {
        gate.downloadedBytes =
            number(payload.value(QStringLiteral("downloadedBytes"))).value_or(gate.downloadedBytes);
        if (const auto total = number(payload.value(QStringLiteral("contentLength"))))
            gate.totalBytes = total;
        const bool knownTotal = gate.totalBytes && *gate.totalBytes > 0;
        gate.progress =
            knownTotal ? std::optional(
                             std::min(double(gate.downloadedBytes) / double(*gate.totalBytes), 1.0))
                       : std::nullopt;
        gate.detail =
            knownTotal ? i18n::translate(QStringLiteral("app.updater.downloadProgressWithTotal"),
                                         {{QStringLiteral("downloaded"),
                                           i18n::formatGateBytes(double(gate.downloadedBytes))},
                                          {QStringLiteral("total"),
                                           i18n::formatGateBytes(double(*gate.totalBytes))}})
                       : i18n::translate(QStringLiteral("app.updater.downloadProgress"),
                                         {{QStringLiteral("downloaded"),
                                           i18n::formatGateBytes(double(gate.downloadedBytes))}});
    } else if (kind == QLatin1String("finished")) {
        gate.phase = Phase::Downloading;
        gate.progress = 1.0;
        gate.detail = i18n::translate(QStringLiteral("app.updater.finishing"));
    } else {
        return;
    }
    gateStore.setGate(gate);
}

} // namespace parlino::actions
