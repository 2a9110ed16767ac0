#pragma once

#include "realtime/signalr/HubResult.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <optional>

namespace parlino::signalr {

// A one-shot outcome a coroutine can wait for. The coroutine owns it; whoever learns the outcome
// (a socket signal, a completion, stop(), a timer) settles it through a QPointer. The first
// outcome wins. Resumption is queued, so settling never re-enters the settler.
class HubWaiter : public QObject
{
    Q_OBJECT

public:
    using Outcome = HubResult<QJsonValue>;

    HubWaiter() = default;

    void settle(Outcome outcome);
    void fail(QString message, int httpStatus = 0) { settle(HubError{message, httpStatus}); }
    bool isSettled() const { return m_outcome.has_value(); }

    QCoro::Task<Outcome> wait();

signals:
    void settled();

private:
    std::optional<Outcome> m_outcome;
};

} // namespace parlino::signalr
