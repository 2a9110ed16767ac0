#include "realtime/signalr/HubWaiter.h"

#include <QCoro/QCoroSignal>

namespace parlino::signalr {

void HubWaiter::settle(Outcome outcome)
{
    if (m_outcome)
        return;
    m_outcome.emplace(std::move(outcome));
    emit settled();
}

QCoro::Task<HubWaiter::Outcome> HubWaiter::wait()
{
    if (!m_outcome)
        co_await qCoro(this, &HubWaiter::settled);
    // A copy for each waiter: the task's return moves from what it is given.
    co_return Outcome(*m_outcome);
}

} // namespace parlino::signalr
