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
    co_return *m_outcome;
}

} // namespace parlino::signalr
