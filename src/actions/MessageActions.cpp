#include "actions/MessageActions.h"

#include "actions/ReportOutcome.h"
#include "actions/TransferActions.h"
#include "i18n/Dictionary.h"
#include "realtime/HubClient.h"
#include "service/ErrorMessage.h"
#include "service/rest/LinkPreviewApi.h"
#include "state/AppState.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcMessageActions, "parlino.messages.actions", QtInfoMsg)

namespace parlino::actions {

namespace messageApi = service::messageApi;

MessageActions::MessageActions(Scope scope, TransferActions& transfers, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_transfers(transfers)
{}

QCoro::Task<> MessageActions::loadChannel(QString channelId)
{
    QPointer<MessageActions> self = this;
    state::MessageStore& messages = m_scope.state.messages;
    const quint64 generation = ++m_loadGeneration[channelId];
    const auto current = [&] { return self && m_loadGeneration.value(channelId) == generation; };

    messages.setLoading(channelId, true);
    const auto jump = messages.pendingJumpTarget();
    const bool jumping = jump && jump->channelId == channelId;
    messages.setJumpLoading(jumping);

    bool jumped = false;
    if (jumping) {
        auto context = co_await messageApi::getMessageContext(
            m_scope.api, channelId, jump->messageId, kContextSide, kContextSide);
        if (!current())
            co_return;
        if (messages.pendingJumpTarget() == jump)
            messages.clearPendingJumpTarget();
        if (context.ok()) {
            const service::MessageContext& window = context.value();
            messages.setMessages(channelId, window.messages, window.hasOlder,
                                 window.messages.isEmpty()
                                     ? std::nullopt
                                     : std::optional<QString>(window.messages.first().id));
            messages.setHighlightedMessageId(window.messageId);
            jumped = true;
        } else {
            messages.setHighlightedMessageId(std::nullopt);
        }
    }
    if (!jumped) {
        const std::optional<QString> newest;
        auto page = co_await messageApi::getMessages(m_scope.api, channelId, newest, kPageSize);
        if (!current())
            co_return;
        if (page.ok())
            messages.setMessages(channelId, page.value().messages, page.value().hasMore,
                                 page.value().oldestId);
        else
            qCDebug(lcMessageActions)
                << "[messages] newest page failed, status" << page.error().status;
    }
    messages.setLoading(channelId, false);
    if (!jumped)
        messages.setJumpLoading(false);
}

QCoro::Task<> MessageActions::loadOlder(QString channelId)
{
    QPointer<MessageActions> self = this;
    state::MessageStore& messages = m_scope.state.messages;
    const auto before = messages.oldestId(channelId);
    if (messages.isLoading(channelId) || !messages.hasMore(channelId) || !before)
        co_return;
    const quint64 generation = m_loadGeneration.value(channelId);
    messages.setLoading(channelId, true);
    auto page = co_await messageApi::getMessages(m_scope.api, channelId, before, kPageSize);
    // A reload that began meanwhile owns the list and the flag now.
    if (!self || m_loadGeneration.value(channelId) != generation)
        co_return;
    if (page.ok())
        messages.prependMessages(channelId, page.value().messages, page.value().hasMore,
                                 page.value().oldestId);
    messages.setLoading(channelId, false);
}

void MessageActions::reportRead(const QString& channelId, const QString& messageId)
{
    if (channelId.isEmpty() || messageId.isEmpty())
        return;
    ReadReports& reports = m_readReports[channelId];
    if (messageId == reports.lastReported || messageId == reports.inFlight)
        return;
    if (!reports.inFlight.isEmpty()) {
        reports.waiting = messageId;
        return;
    }
    sendReadReport(channelId, messageId);
}

QCoro::Task<> MessageActions::sendReadReport(QString channelId, QString messageId)
{
    QPointer<MessageActions> self = this;
    quint64 sequence = 0;
    {
        ReadReports& reports = m_readReports[channelId];
        reports.inFlight = messageId;
        reports.waiting.clear();
        sequence = ++reports.sent;
    }
    auto answer = co_await messageApi::updateReadState(m_scope.api, channelId, messageId);
    if (!self)
        co_return;
    ReadReports& reports = m_readReports[channelId];
    reports.inFlight.clear();
    if (answer.ok()) {
        // Only an answer newer than the one applied may move the markers.
        if (sequence > reports.applied) {
            reports.applied = sequence;
            m_scope.state.readState.applySnapshot(answer.value());
        }
        reports.lastReported = answer.value().lastReadMessageId.value_or(messageId);
    }
    const QString next = std::exchange(reports.waiting, QString());
    if (!next.isEmpty() && next != reports.lastReported)
        sendReadReport(channelId, next);
}

void MessageActions::joinChannelGroup(const QString& channelId)
{
    // The hub keeps the wish and serves it on every (re)connection; nothing waits for it here.
    m_scope.hub.joinChannel(channelId);
}

void MessageActions::leaveChannelGroup(const QString& channelId)
{
    m_scope.hub.leaveChannel(channelId);
}

QCoro::Task<bool> MessageActions::edit(QString channelId, QString messageId, QString content)
{
    QPointer<MessageActions> self = this;
    auto answer = co_await messageApi::edit(m_scope.api, channelId, messageId, content);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(i18n::translate(QStringLiteral("chat.editFailed")));
        co_return false;
    }
    m_scope.state.messages.updateMessage(answer.value());
    co_return true;
}

QCoro::Task<bool> MessageActions::deleteMessage(QString channelId, QString messageId)
{
    QPointer<MessageActions> self = this;
    auto answer = co_await messageApi::deleteMessage(m_scope.api, channelId, messageId);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("errors.common.unexpected")));
        co_return false;
    }
    m_scope.state.messages.deleteMessage(channelId, messageId);
    co_return true;
}

QCoro::Task<bool> MessageActions::togglePin(QString channelId, QString messageId)
{
    QPointer<MessageActions> self = this;
    const service::ChannelMessage* found = m_scope.state.messages.message(channelId, messageId);
    if (!found)
        co_return false;
    service::ChannelMessage message = *found;
    const bool pinning = !message.pinnedAt.has_value();
    // Two statements, not one conditional: gcc 12 frees a co_await's result inside ?: too early.
    service::Result<std::optional<service::ChannelMessage>> answer = service::ApiError();
    if (pinning)
        answer = co_await messageApi::pin(m_scope.api, channelId, messageId);
    else
        answer = co_await messageApi::unpin(m_scope.api, channelId, messageId);
    if (!self)
        co_return false;
    state::AppState& state = m_scope.state;
    if (!answer.ok()) {
        state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("chat.pinUpdateFailed")));
        co_return false;
    }
    if (answer.value()) {
        state.messages.updateMessage(*answer.value());
    } else {
        // An empty answer still means it worked; the list shows the new state itself.
        if (const service::ChannelMessage* now = state.messages.message(channelId, messageId))
            message = *now;
        message.pinnedAt = pinning
                               ? std::optional<QString>(
                                     QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                               : std::nullopt;
        state.messages.updateMessage(message);
    }
    state.toasts.success(
        i18n::translate(pinning ? QStringLiteral("chat.pinned") : QStringLiteral("chat.unpinned")));
    co_return true;
}

QCoro::Task<bool> MessageActions::report(QString channelId, QString messageId, QString reason)
{
    QPointer<MessageActions> self = this;
    const QString trimmed = reason.trimmed().left(kReportReasonLimit);
    auto answer = co_await messageApi::report(m_scope.api, channelId, messageId, trimmed);
    if (!self)
        co_return false;
    co_return announceReport(m_scope.state.toasts, answer);
}

QCoro::Task<QString> MessageActions::attachmentAddress(QString channelId, QString messageId,
                                                       service::Attachment attachment)
{
    auto answer = co_await messageApi::getAttachmentAccessUrl(m_scope.api, channelId, messageId,
                                                              attachment.id);
    co_return answer.ok() && !answer.value().isEmpty() ? answer.value() : attachment.url;
}

QCoro::Task<bool> MessageActions::saveAttachment(QString channelId, QString messageId,
                                                 QString attachmentId)
{
    QPointer<MessageActions> self = this;
    const service::ChannelMessage* message = m_scope.state.messages.message(channelId, messageId);
    if (!message)
        co_return false;
    std::optional<service::Attachment> attachment;
    for (const service::Attachment& item : message->attachments) {
        if (item.id == attachmentId)
            attachment = item;
    }
    if (!attachment)
        co_return false;
    const QString address = co_await attachmentAddress(channelId, messageId, *attachment);
    if (!self)
        co_return false;
    const SaveOutcome outcome =
        co_await m_transfers.saveAttachmentFile(address, attachment->fileName);
    if (!self || outcome.cancelled)
        co_return false;
    state::ToastStore& toasts = m_scope.state.toasts;
    if (outcome.saved) {
        toasts.success(i18n::translate(outcome.path ? QStringLiteral("chat.fileSaved")
                                                    : QStringLiteral("chat.downloadStarted")));
        co_return true;
    }
    // The host's own texts name a step, not something the user can act on.
    toasts.error(i18n::translate(QStringLiteral("chat.fileSaveFailed")));
    co_return false;
}

void MessageActions::sendTyping(const QString& channelId)
{
    m_scope.hub.sendTyping(channelId);
}

QCoro::Task<service::Result<service::Done>>
MessageActions::send(QString channelId, service::messageApi::ChannelMessageDraft draft)
{
    co_return co_await messageApi::send(m_scope.api, channelId, draft);
}

QCoro::Task<service::Result<service::Done>>
MessageActions::executeCommand(QString channelId, QString commandId, QString rawInput)
{
    co_return co_await messageApi::executeCommand(m_scope.api, channelId, commandId, rawInput);
}

QCoro::Task<service::Result<service::UploadSession>>
MessageActions::uploadAttachment(QString channelId, QString path, QString fileName,
                                 QString contentType, qint64 size)
{
    QPointer<MessageActions> self = this;
    // Named, not a temporary inside the co_await: gcc 12 destroys such temporaries twice.
    const service::UploadFileInfo file{fileName, contentType, size};
    const service::Result<service::UploadSession> session =
        co_await messageApi::createAttachmentUploadSession(m_scope.api, channelId, file);
    if (!session.ok())
        co_return service::ApiError(session.error());
    if (!self)
        co_return service::ApiError::client(QStringLiteral("the interface went away"));
    const service::Result<service::Done> uploaded =
        co_await m_transfers.uploadToStorage(session.value(), path);
    if (!uploaded.ok())
        co_return service::ApiError(uploaded.error());
    co_return service::UploadSession(session.value());
}

QCoro::Task<std::optional<service::LinkPreview>> MessageActions::resolveLinkPreview(QString url)
{
    QPointer<MessageActions> self = this;
    const quint64 generation = ++m_previewGeneration;
    auto answer = co_await service::linkPreviewApi::resolve(m_scope.api, url);
    if (!self || generation != m_previewGeneration || !answer.ok())
        co_return std::nullopt;
    co_return answer.value();
}

} // namespace parlino::actions
