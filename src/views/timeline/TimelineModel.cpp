#include "views/timeline/TimelineModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "state/permissions/PermissionChecks.h"
#include "views/mentions/ActiveMentionDirectory.h"
#include "views/timeline/TypingText.h"

#include <QDateTime>
#include <QPointer>

namespace parlino::views {

namespace {

QDateTime parseTime(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

std::optional<service::Channel> channelOf(const state::ServerStore& servers,
                                          const QString& channelId)
{
    const auto serverId = servers.activeServerId();
    if (!serverId)
        return std::nullopt;
    for (const service::Channel& channel : servers.channels(*serverId)) {
        if (channel.id == channelId)
            return channel;
    }
    return std::nullopt;
}

} // namespace

TimelineModel::TimelineModel(QObject* parent)
    : ViewModel(parent)
{
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(kHighlightMs);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] {
        if (hasContext())
            state().messages.setHighlightedMessageId(std::nullopt);
    });
}

TimelineModel::TimelineModel(ViewContext& context, QObject* parent)
    : TimelineModel(parent)
{
    adopt(&context);
}

TimelineModel::~TimelineModel()
{
    if (!hasContext() || m_channelId.isEmpty())
        return;
    state().readState.setViewportState(std::nullopt, false);
    if (!m_joinedGroup.isEmpty())
        actions().messages().leaveChannelGroup(m_joinedGroup);
}

void TimelineModel::contextReady()
{
    state::AppState& app = state();
    state::MessageStore& store = app.messages;
    m_messages.setUnreadRule(
        [this](const service::MessageFields& message) { return isUnread(message); });
    connect(&store, &state::MessageSource::loadingChanged, this, [this](const QString& id) {
        if (id != m_channelId)
            return;
        emit loadingChanged();
        emit emptyChanged();
        // A jump that found no message showed the newest page instead: the reader starts at
        // its end, as on any entry without a jump.
        if (m_jumpLoad && !loading()) {
            m_jumpLoad = false;
            if (!state().messages.highlightedMessageId())
                emit scrollToEnd();
        }
        reportReadIfAtBottom();
    });
    connect(&store, &state::MessageSource::pagingChanged, this, [this](const QString& id) {
        if (id == m_channelId)
            emit pagingChanged();
    });
    connect(&store, &state::MessageSource::messagesAboutToBeInserted, this,
            [this](const QString& id, int first, int) {
                // Only growth at the end follows the reader down; an older page keeps them.
                m_followOnInsert = id == m_channelId && m_atBottom &&
                                   first >= int(state().messages.messageCount(id)) &&
                                   !state().messages.highlightedMessageId();
            });
    connect(&store, &state::MessageSource::messagesChanged, this,
            &TimelineModel::onMessagesChanged);
    connect(&store, &state::MessageStore::pendingJumpTargetChanged, this, [this] {
        const auto target = state().messages.pendingJumpTarget();
        if (target && target->channelId == m_channelId)
            load();
    });
    connect(&store, &state::MessageStore::highlightedMessageIdChanged, this, [this] {
        emit highlightChanged();
        if (!state().messages.highlightedMessageId())
            state().messages.setJumpLoading(false);
    });
    connect(&store, &state::MessageStore::jumpLoadingChanged, this, &TimelineModel::jumpChanged);
    connect(&store, &state::MessageStore::pinsChanged, this, [this](const QString& id) {
        if (id == m_channelId)
            emit pinsChanged();
    });
    connect(&app.realtime, &state::RealtimeStore::roomTypingChanged, this,
            [this](const QString& roomId) {
                if (roomId == m_channelId)
                    emit typingChanged();
            });
    connect(&app.readState, &state::ReadStateStore::markersChanged, this,
            [this](const QString& id) {
                if (id == m_channelId)
                    m_messages.refreshUnread();
            });
    state::ServerStore& servers = app.servers;
    const auto serverChanged = [this](const QString& serverId) {
        if (state().servers.activeServerId() != serverId)
            return;
        refreshRights();
        // Presence and profile updates come this way too: the rows change only with the join.
        if (refreshViewer())
            m_messages.refreshUnread();
    };
    connect(&servers, &state::ServerStore::channelsChanged, this, serverChanged);
    connect(&servers, &state::ServerStore::membersChanged, this, serverChanged);
    connect(&servers, &state::ServerStore::rolesChanged, this, serverChanged);
    connect(&servers, &state::ServerStore::serversChanged, this, &TimelineModel::refreshRights);
    connect(&servers, &state::ServerStore::activeServerIdChanged, this, [this] {
        emit serverIdChanged();
        refreshViewer();
        refreshRights();
        m_messages.refreshUnread();
    });
    connect(&app.auth, &state::AuthStore::userChanged, this, [this] {
        refreshViewer();
        m_messages.refreshUnread();
    });
    refreshViewer();
    if (!m_channelId.isEmpty())
        follow();
}

void TimelineModel::setChannelId(const QString& channelId)
{
    if (m_channelId == channelId)
        return;
    m_channelId = channelId;
    emit channelChanged();
    if (hasContext())
        follow();
}

void TimelineModel::follow()
{
    actions::MessageActions& messages = actions().messages();
    if (!m_joinedGroup.isEmpty() && m_joinedGroup != m_channelId)
        messages.leaveChannelGroup(m_joinedGroup);
    m_joinedGroup = m_channelId;
    m_pinsInFlight.clear();
    emit pinsInFlightChanged();
    m_messages.follow(&state().messages, m_channelId);
    m_atBottom = true;
    m_wasEmpty = m_messages.rowCount() == 0;
    refreshRights();
    emit loadingChanged();
    emit pagingChanged();
    emit emptyChanged();
    emit highlightChanged();
    emit typingChanged();
    if (m_channelId.isEmpty()) {
        state().readState.setViewportState(std::nullopt, false);
        return;
    }
    messages.joinChannelGroup(m_channelId);
    state().readState.clearCount(m_channelId);
    state().readState.setViewportState(m_channelId, true);
    load();
    if (!state().messages.pendingJumpTarget())
        emit scrollToEnd();
}

void TimelineModel::load()
{
    const auto target = state().messages.pendingJumpTarget();
    m_jumpLoad = target && target->channelId == m_channelId;
    actions().messages().loadChannel(m_channelId);
}

void TimelineModel::refreshRights()
{
    const state::ServerStore& servers = state().servers;
    const auto serverId = servers.activeServerId();
    const service::Server* server = serverId ? servers.server(*serverId) : nullptr;
    const auto channel = channelOf(servers, m_channelId);
    const service::Channel* channelRecord = channel ? &*channel : nullptr;
    const auto& user = state().auth.user();
    const QString userId = user ? user->id : QString();
    const bool manage = server && state::canManageMessagesIn(server, channelRecord);
    const bool add = server && state::hasChannelPermission(server, channelRecord,
                                                           state::Permission::AddReactions, userId);
    const bool manageReactions =
        server && state::hasChannelPermission(server, channelRecord,
                                              state::Permission::ManageReactions, userId);
    if (manage == m_canManageMessages && add == m_canAddReactions &&
        manageReactions == m_canManageReactions)
        return;
    m_canManageMessages = manage;
    m_canAddReactions = add;
    m_canManageReactions = manageReactions;
    emit rightsChanged();
}

QVariantMap TimelineModel::asKeys(const QSet<QString>& ids)
{
    QVariantMap keys;
    for (const QString& id : ids)
        keys.insert(id, true);
    return keys;
}

bool TimelineModel::loading() const
{
    return hasContext() && state().messages.isLoading(m_channelId);
}

bool TimelineModel::hasMore() const
{
    return hasContext() && state().messages.hasMore(m_channelId);
}

bool TimelineModel::empty() const
{
    return m_messages.rowCount() == 0 && !loading();
}

bool TimelineModel::jumpLoading() const
{
    return hasContext() && state().messages.jumpLoading();
}

QString TimelineModel::highlightedId() const
{
    if (!hasContext())
        return {};
    return state().messages.highlightedMessageId().value_or(QString());
}

int TimelineModel::highlightedRow() const
{
    const QString id = highlightedId();
    return id.isEmpty() ? -1 : m_messages.rowOfMessage(id);
}

bool TimelineModel::serverActive() const
{
    return hasContext() && state().servers.activeServerId().has_value();
}

QString TimelineModel::serverId() const
{
    return hasContext() ? state().servers.activeServerId().value_or(QString()) : QString();
}

void TimelineModel::onMessagesChanged(const QString& channelId)
{
    if (channelId != m_channelId)
        return;
    emit emptyChanged();
    const bool isEmpty = m_messages.rowCount() == 0;
    if (m_wasEmpty && !isEmpty && !state().messages.highlightedMessageId())
        emit scrollToEnd();
    m_wasEmpty = isEmpty;
    if (highlightedRow() >= 0)
        emit highlightChanged();
    if (std::exchange(m_followOnInsert, false))
        emit followBottom();
    reportReadIfAtBottom();
}

QString TimelineModel::typingText() const
{
    if (!hasContext() || m_channelId.isEmpty())
        return {};
    const auto& user = state().auth.user();
    return typingLine(state().realtime.typingIn(m_channelId), user ? user->id : QString());
}

void TimelineModel::setAtBottom(bool atBottom)
{
    if (!hasContext() || m_channelId.isEmpty())
        return;
    m_atBottom = atBottom;
    state().readState.setViewportState(m_channelId, atBottom);
    reportReadIfAtBottom();
}

void TimelineModel::reportReadIfAtBottom()
{
    if (!m_atBottom || m_channelId.isEmpty())
        return;
    const int rows = m_messages.rowCount();
    if (rows == 0)
        return;
    const QString newest =
        m_messages.data(m_messages.index(rows - 1), MessageListModel::IdRole).toString();
    actions().messages().reportRead(m_channelId, newest);
}

void TimelineModel::loadOlder()
{
    if (hasContext() && !m_channelId.isEmpty())
        actions().messages().loadOlder(m_channelId);
}

void TimelineModel::highlightShown()
{
    if (!hasContext())
        return;
    state().messages.setJumpLoading(false);
    m_highlightTimer.start();
}

bool TimelineModel::refreshViewer()
{
    const auto& user = state().auth.user();
    const QString viewer = user ? user->id : QString();
    QDateTime joinedAt;
    const state::ServerStore& servers = state().servers;
    if (const auto serverId = servers.activeServerId(); user && serverId) {
        for (const service::Member& member : servers.members(*serverId)) {
            if (member.userId == viewer) {
                joinedAt = parseTime(member.joinedAt);
                break;
            }
        }
    }
    if (joinedAt == m_viewerJoinedAt && viewer == m_viewer)
        return false;
    m_viewer = viewer;
    m_viewerJoinedAt = joinedAt;
    m_messages.setViewer(viewer);
    return true;
}

bool TimelineModel::isUnread(const service::MessageFields& message) const
{
    if (!hasContext())
        return false;
    const QDateTime created = parseTime(message.createdAt);
    if (!created.isValid())
        return false;
    if (m_viewerJoinedAt.isValid() && created <= m_viewerJoinedAt)
        return false;
    const state::ChannelReadMarks marks = state().readState.marks(m_channelId);
    if (marks.firstUnreadMessageId && *marks.firstUnreadMessageId == message.id)
        return true;
    if (!marks.firstUnreadAt)
        return false;
    const QDateTime firstUnread = parseTime(*marks.firstUnreadAt);
    return firstUnread.isValid() && created > firstUnread;
}

void TimelineModel::reply(const QString& messageId)
{
    if (const service::ChannelMessage* message = state().messages.message(m_channelId, messageId))
        state().messages.setReplyTarget(m_channelId, *message);
}

void TimelineModel::saveEdit(const QString& messageId, const QString& encodedValue)
{
    const service::ChannelMessage* message = state().messages.message(m_channelId, messageId);
    if (!message)
        return;
    const QString content = encodedValue.trimmed();
    if (content == message->content) {
        emit editClosed(messageId);
        return;
    }
    [](QPointer<TimelineModel> self, actions::MessageActions& messages, QString channelId,
       QString id, QString text) -> QCoro::Task<> {
        const bool saved = co_await messages.edit(channelId, id, text);
        if (self && saved)
            emit self->editClosed(id);
    }(this, actions().messages(), m_channelId, messageId, content);
}

void TimelineModel::remove(const QString& messageId)
{
    actions().messages().deleteMessage(m_channelId, messageId);
}

void TimelineModel::togglePin(const QString& messageId)
{
    if (m_pinsInFlight.contains(messageId))
        return;
    m_pinsInFlight.insert(messageId);
    emit pinsInFlightChanged();
    [](QPointer<TimelineModel> self, actions::MessageActions& messages, QString channelId,
       QString id) -> QCoro::Task<> {
        const bool changed = co_await messages.togglePin(channelId, id);
        if (!self)
            co_return;
        self->m_pinsInFlight.remove(id);
        emit self->pinsInFlightChanged();
        if (changed)
            emit self->pinChanged(id);
    }(this, actions().messages(), m_channelId, messageId);
}

void TimelineModel::report(const QString& messageId, const QString& reason)
{
    [](QPointer<TimelineModel> self, actions::MessageActions& messages, QString channelId,
       QString id, QString text) -> QCoro::Task<> {
        const bool closes = co_await messages.report(channelId, id, text);
        if (self)
            emit self->reportFinished(id, closes);
    }(this, actions().messages(), m_channelId, messageId, reason);
}

void TimelineModel::saveAttachment(const QString& messageId, const QString& attachmentId)
{
    if (m_saving.contains(attachmentId))
        return;
    m_saving.insert(attachmentId);
    emit savingChanged();
    [](QPointer<TimelineModel> self, actions::MessageActions& messages, QString channelId,
       QString id, QString attachment) -> QCoro::Task<> {
        co_await messages.saveAttachment(channelId, id, attachment);
        if (!self)
            co_return;
        self->m_saving.remove(attachment);
        emit self->savingChanged();
    }(this, actions().messages(), m_channelId, messageId, attachmentId);
}

void TimelineModel::requestImageAddress(const QString& messageId, const QString& attachmentId)
{
    const service::ChannelMessage* message = state().messages.message(m_channelId, messageId);
    if (!message)
        return;
    for (const service::Attachment& attachment : message->attachments) {
        if (attachment.id != attachmentId)
            continue;
        [](QPointer<TimelineModel> self, actions::MessageActions& messages, QString channelId,
           QString id, service::Attachment item) -> QCoro::Task<> {
            const QString url = co_await messages.attachmentAddress(channelId, id, item);
            if (self)
                emit self->imageAddressReady(item.id, url);
        }(this, actions().messages(), m_channelId, messageId, attachment);
        return;
    }
}

QString TimelineModel::replySnippet(const QVariant& replyTo) const
{
    const QVariantMap reply = replyTo.toMap();
    if (reply.value(QStringLiteral("isDeleted")).toBool())
        return {};
    const QString content = reply.value(QStringLiteral("content")).toString();
    if (!hasContext())
        return snippetLine(content, kReplySnippetLength);
    const auto directory = ActiveMentionDirectory::of(*context()).directory();
    return snippetLine(
        decodeForEditing(content, directory ? *directory : emptyMentionDirectory()).value,
        kReplySnippetLength);
}

QString TimelineModel::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 1);
}

} // namespace parlino::views
