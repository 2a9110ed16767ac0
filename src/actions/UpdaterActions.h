#pragma once

// The startup update gate: before anything else is shown, look for a newer release and install it
// at once when one is offered. A failure before an update was found, or a check that outlasts the
// safety timer, closes the gate silently; a failed installation offers Retry and Skip.

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QTimer>
#include <functional>

namespace parlino::state {
class AppState;
}

namespace parlino::actions {

struct HostCommandAnswer
{
    bool ok = false;
    QJsonValue value;
    QString error;
};

// The host's updater commands and progress events, as the gate reaches them.
struct UpdaterHost
{
    std::function<QCoro::Task<HostCommandAnswer>(QString command)> invoke;
    // Subscribes to the updater's progress events; answers an id for unlisten.
    std::function<int(std::function<void(const QJsonObject&)>)> listenProgress;
    std::function<void(int)> unlisten;

    bool present() const { return invoke && listenProgress && unlisten; }
};

class UpdaterActions : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSafetyTimeoutMs = 20000;

    explicit UpdaterActions(state::AppState& state, QObject* parent = nullptr);
    ~UpdaterActions() override;

    // Where the host is; without one the gate stays closed.
    void setHost(UpdaterHost host);
    void setSafetyTimeout(int ms) { m_safetyMs = ms; }

    // Runs the gate; a run already going is cancelled first.
    void runStartupGate();
    // The gate's Retry: runs it again.
    void retry() { runStartupGate(); }
    // Skip: closes the gate without cancelling the check.
    void skip();

private:
    QCoro::Task<> gate(int generation);
    void onProgress(int generation, const QJsonObject& payload);
    void cancel();

    state::AppState& m_state;
    UpdaterHost m_host;
    int m_generation = 0;
    int m_listener = 0;
    bool m_found = false;
    int m_safetyMs = kSafetyTimeoutMs;
    QTimer m_safety;
};

} // namespace parlino::actions
