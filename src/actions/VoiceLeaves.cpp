// Leave requests owed to the service: sent at once, else queued for the user who left and sent
// later, oldest first, only while that user is signed in.

#include "actions/VoiceService.h"
#include "actions/voice/VoiceLog.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/VoiceApi.h"
#include "state/storage/LocalStorage.h"
#include "state/storage/StorageKeys.h"

#include <QPointer>

namespace parlino::actions {

namespace {

using session::PendingLeave;

// Not a coroutine itself: GCC 12 mishandles co_await in branches.
QCoro::Task<service::Result<service::Done>>
postLeave(service::ApiClient& api, state::VoiceScope scope, const QString& roomId)
{
    return scope == state::VoiceScope::Channel ? service::voiceApi::leaveChannel(api, roomId)
                                               : service::conversationApi::leaveVoice(api, roomId);
}

// Answered for good: success, or a refusal that retrying cannot change. A 401 (the session is
// being renewed), 408 and 429 are worth another try.
bool settledAnswer(const service::Result<service::Done>& answer)
{
    if (answer.ok())
        return true;
    const int status = answer.error().status;
    if (status == 401 || status == 408 || status == 429)
        return false;
    return status >= 400 && status <= 499;
}

} // namespace

QCoro::Task<> VoiceService::sendLeave(state::VoiceScope scope, QString roomId, QString userId)
{
    QPointer<VoiceService> self = this;
    const auto answer = co_await postLeave(m_api, scope, roomId);
    if (!self || settledAnswer(answer))
        co_return;
    queueLeave(Target{scope, roomId}, userId);
}

void VoiceService::queueLeave(const Target& target, const QString& userId)
{
    // A leave nobody can be found for cannot be sent on anyone's behalf.
    if (userId.isEmpty())
        return;
    const auto queue = session::queueLeave(
        session::readPendingLeaves(
            m_local.getItem(state::storage_keys::kVoicePendingLeaves).value_or(QString())),
        PendingLeave{target.scope, target.roomId, userId});
    m_local.setItem(state::storage_keys::kVoicePendingLeaves, session::writePendingLeaves(queue));
    scheduleFlush();
}

void VoiceService::scheduleFlush()
{
    if (m_closing || (m_setup.online && !m_setup.online()) || m_flushTimer.isActive())
        return;
    m_flushTimer.start();
}

QCoro::Task<> VoiceService::flushPendingLeaves()
{
    if (m_closing || (m_setup.online && !m_setup.online()))
        co_return;
    if (m_flushRunning) {
        m_flushAgain = true;
        co_return;
    }
    m_flushRunning = true;
    co_await runFlush();
}

QCoro::Task<> VoiceService::runFlush()
{
    QPointer<VoiceService> self = this;
    const QString userId = signedInUserId();
    const auto read = [this] {
        return session::readPendingLeaves(
            m_local.getItem(state::storage_keys::kVoicePendingLeaves).value_or(QString()));
    };
    const auto write = [this](const QList<PendingLeave>& queue) {
        if (queue.isEmpty())
            m_local.removeItem(state::storage_keys::kVoicePendingLeaves);
        else
            m_local.setItem(state::storage_keys::kVoicePendingLeaves,
                            session::writePendingLeaves(queue));
    };
    // Entries that cannot be read were dropped by reading; the rest is written back as read.
    write(read());
    QList<PendingLeave> sent;
    while (!userId.isEmpty()) {
        std::optional<PendingLeave> next;
        for (const PendingLeave& leave : read()) {
            if (leave.userId == userId && !sent.contains(leave)) {
                next = leave;
                break;
            }
        }
        if (!next)
            break;
        const auto answer = co_await postLeave(m_api, next->scope, next->roomId);
        if (!self || m_closing)
            co_return;
        // Another user signed in meanwhile: their session must not settle this one's queue.
        if (signedInUserId() != userId)
            break;
        if (!settledAnswer(answer)) {
            qCInfo(lcVoiceSession) << "[voice] pending leave kept" << answer.error().status;
            break;
        }
        sent.append(*next);
        auto queue = read();
        queue.removeIf([&](const PendingLeave& p) { return p == *next; });
        write(queue);
    }
    m_flushRunning = false;
    if (m_flushAgain) {
        m_flushAgain = false;
        scheduleFlush();
    }
}

} // namespace parlino::actions
