#include "views/conversations/ConversationViewModel.h"

#include "actions/Actions.h"
#include "actions/Contacts.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "views/conversations/ContactSummary.h"
#include "views/conversations/ConversationText.h"
#include "views/timeline/TypingText.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <utility>

namespace parlino::views {

ConversationViewModel::ConversationViewModel(QObject* parent)
    : ViewModel(parent)
{
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(kTypingIntervalMs);
    connect(&m_linkPreview, &LinkPreviewDraft::changed, this,
            &ConversationViewModel::previewChanged);
}

ConversationViewModel::ConversationViewModel(ViewContext& context, QObject* parent)
    : ConversationViewModel(parent)
{
    adopt(&context);
}

ConversationViewModel::~ConversationViewModel()
{
    // The view going away leaves the conversation's live group.
    if (hasContext() && m_conversationId)
        actions().conversations().openConversation(std::nullopt);
}

void ConversationViewModel::contextReady()
{
    state::AppState& app = state();
    m_linkPreview.setResolver(&actions().messages());
    m_messages.setViewer(ownId());

    state::WorkspaceStore& workspace = app.workspace;
    connect(&workspace, &state::WorkspaceStore::selectedConversationIdChanged, this,
            &ConversationViewModel::followTarget);
    connect(&workspace, &state::WorkspaceStore::selectedDirectContactChanged, this,
            &ConversationViewModel::followTarget);

    state::ConversationStore& conversations = app.conversations;
    const auto onSummaries = [this] {
        refreshHeader();
        refreshRights();
    };
    connect(&conversations, &state::ConversationStore::summariesChanged, this, onSummaries);
    connect(&conversations, &state::ConversationStore::summaryChanged, this,
            [this, onSummaries](const QString& id) {
                if (id == m_conversationId)
                    onSummaries();
            });
    const auto onPaging = [this](const QString& id) {
        if (id == m_conversationId)
            emit pagingChanged();
    };
    connect(&conversations, &state::MessageSource::loadingChanged, this, onPaging);
    connect(&conversations, &state::MessageSource::pagingChanged, this, onPaging);
    connect(&conversations, &state::MessageSource::messagesAboutToBeInserted, this,
            [this](const QString& id, int first, int) {
                m_appending =
                    id == m_conversationId && first >= int(state().conversations.messageCount(id));
            });
    connect(&conversations, &state::MessageSource::messagesInserted, this, [this](const QString&) {
        // An older page keeps the reader where they are; a new message goes to the end.
        if (std::exchange(m_appending, false))
            emit scrollToEnd();
    });
    connect(&conversations, &state::MessageSource::messagesReset, this, [this](const QString& id) {
        if (id == m_conversationId)
            emit scrollToEnd();
    });

    connect(&app.realtime, &state::RealtimeStore::roomTypingChanged, this,
            [this](const QString& roomId) {
                if (roomId == m_conversationId)
                    emit typingChanged();
            });
    connect(&actions().voice(), &actions::VoiceService::conversationsChanged, this,
            &ConversationViewModel::refreshVoice);
    connect(this, &ConversationViewModel::conversationChanged, this,
            &ConversationViewModel::callChanged);
    connect(this, &ConversationViewModel::headerChanged, this, &ConversationViewModel::callChanged);
    connect(&app.voice, &state::VoiceStore::activeRoomChanged, this,
            &ConversationViewModel::callChanged);
    connect(&app.voice, &state::VoiceStore::connectingChanged, this,
            &ConversationViewModel::callChanged);
    connect(&app.friends, &state::FriendsStore::friendsChanged, this, onSummaries);
    connect(&app.servers, &state::ServerStore::membersChanged, this,
            &ConversationViewModel::refreshHeader);
    connect(&app.auth, &state::AuthStore::userChanged, this, [this, onSummaries] {
        m_messages.setViewer(ownId());
        onSummaries();
        emit typingChanged();
    });
    followTarget();
}

void ConversationViewModel::retranslate()
{
    emit callChanged();
    refreshHeader();
    refreshRights();
    refreshVoice();
    emit typingChanged();
}

QString ConversationViewModel::ownId() const
{
    const auto& user = state().auth.user();
    return user ? user->id : QString();
}

std::optional<state::ContactRecord> ConversationViewModel::draftContact() const
{
    if (!state().workspace.selectedDirectContact())
        return std::nullopt;
    // The friend entry when there is one, with shared servers as loaded now.
    return actions::selectedContact(state());
}

ConversationViewModel::Mode ConversationViewModel::mode() const
{
    if (m_conversationId)
        return Conversation;
    return m_draft ? Draft : Empty;
}

void ConversationViewModel::followTarget()
{
    const state::WorkspaceStore& workspace = state().workspace;
    std::optional<QString> target = workspace.selectedConversationId();
    const auto draft = workspace.selectedDirectContact();
    if (!target && draft)
        target = draft->directConversationId;
    const bool isDraft = !target && draft.has_value();
    const bool moved = target != m_conversationId;
    const bool modeMoved = isDraft != m_draft;
    m_conversationId = target;
    m_draft = isDraft;
    if (moved) {
        m_typingTimer.stop();
        actions().conversations().openConversation(m_conversationId);
        m_messages.follow(&state().conversations, m_conversationId.value_or(QString()));
    }
    if (moved || modeMoved)
        emit conversationChanged();
    refreshHeader();
    refreshRights();
    refreshVoice();
    if (moved) {
        emit pagingChanged();
        emit typingChanged();
        emit scrollToEnd();
    }
}

void ConversationViewModel::refreshHeader()
{
    ConversationHeaderInput input;
    input.conversationId = m_conversationId;
    if (m_conversationId)
        input.summary = state().conversations.summary(*m_conversationId);
    input.draft = draftContact();
    input.ownUserId = ownId();
    const ConversationHeader next = conversationHeader(input);
    const bool summary = input.summary.has_value();
    if (next == m_header && summary == m_hasSummary)
        return;
    m_header = next;
    m_hasSummary = summary;
    emit headerChanged();
}

void ConversationViewModel::refreshRights()
{
    const auto summary =
        m_conversationId ? state().conversations.summary(*m_conversationId) : std::nullopt;
    const QString me = ownId();
    bool owner = false;
    QSet<QString> members;
    if (summary) {
        for (const service::ConversationMember& member : summary->members) {
            members.insert(member.userId);
            owner |= member.userId == me && member.isOwner;
        }
    }
    const bool direct = summary && summary->type == QLatin1String("direct");
    const bool group = summary && views::isGroup(*summary);
    QList<state::ContactRecord> candidates;
    if (summary && (direct || owner)) {
        for (const state::ContactRecord& contact : actions::availableFriends(state())) {
            if (!members.contains(contact.userId))
                candidates.append(contact);
        }
    }
    const QVariantList rows = pickerRows(candidates);
    const bool canAdd = !rows.isEmpty();
    const bool canRename = group && owner;
    if (canAdd == m_canAddPeople && canRename == m_canRename && rows == m_addPeopleContacts)
        return;
    m_canAddPeople = canAdd;
    m_canRename = canRename;
    m_addPeopleContacts = rows;
    emit rightsChanged();
}

void ConversationViewModel::refreshVoice()
{
    QStringList pills;
    if (m_conversationId) {
        // The rosters carry names only; who is muted is known inside a joined room.
        for (const service::VoiceParticipant& participant :
             actions().voice().conversation(*m_conversationId))
            pills.append(participant.displayName);
    }
    if (pills == m_voicePills)
        return;
    m_voicePills = pills;
    emit voiceChanged();
}

bool ConversationViewModel::inThisCall() const
{
    return hasContext() && m_conversationId &&
           actions().voice().activeConversationId() == m_conversationId;
}

bool ConversationViewModel::voiceConnecting() const
{
    return hasContext() && state().voice.connecting();
}

QString ConversationViewModel::joinLabel() const
{
    if (inThisCall())
        return i18n::translate(QStringLiteral("social.actions.leave"));
    if (voiceConnecting())
        return i18n::translate(QStringLiteral("connection.connecting"));
    return i18n::translate(QStringLiteral("social.actions.join"));
}

QString ConversationViewModel::callLabel() const
{
    if (voiceConnecting())
        return i18n::translate(QStringLiteral("connection.connecting"));
    return i18n::translate(isGroup() ? QStringLiteral("social.actions.startGroupCall")
                                     : QStringLiteral("social.actions.call"));
}

void ConversationViewModel::joinOrLeaveCall()
{
    if (!hasContext() || !m_conversationId)
        return;
    if (inThisCall()) {
        actions().voice().leaveConversationVoice();
        return;
    }
    if (voiceConnecting())
        return;
    [](QPointer<ConversationViewModel> self, actions::VoiceService& voice,
       QString id) -> QCoro::Task<> {
        // A join that fails has said so itself.
        const bool joined = co_await voice.joinConversationVoice(id);
        if (self && joined)
            co_await voice.refreshConversationVoiceParticipants(id);
    }(this, actions().voice(), *m_conversationId);
}

void ConversationViewModel::call()
{
    if (!hasContext() || !m_conversationId || voiceConnecting())
        return;
    actions().voice().callConversation(*m_conversationId, isGroup());
}

bool ConversationViewModel::loading() const
{
    return hasContext() && m_conversationId && state().conversations.isLoading(*m_conversationId);
}

bool ConversationViewModel::hasMore() const
{
    return hasContext() && m_conversationId && state().conversations.hasMore(*m_conversationId);
}

QString ConversationViewModel::typingText() const
{
    if (!hasContext() || !m_conversationId)
        return {};
    return typingLine(state().realtime.typingIn(*m_conversationId), ownId());
}

void ConversationViewModel::textEdited(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    emit composerChanged();
    m_linkPreview.textChanged(text);
    if (!text.isEmpty() && m_conversationId && hasContext() && !m_typingTimer.isActive()) {
        actions().conversations().sendTyping(*m_conversationId);
        m_typingTimer.start();
    }
}

void ConversationViewModel::send()
{
    if (!hasContext())
        return;
    const QString content = m_text.trimmed();
    if (content.isEmpty() || !state().auth.user() || sending())
        return;
    const std::optional<QString> target = m_conversationId;
    const std::optional<state::ContactRecord> draft =
        target ? std::nullopt : state().workspace.selectedDirectContact();
    if (!target && !draft)
        return;
    actions::ConversationActions::MessageDraft message;
    message.content = content;
    message.linkPreview = m_linkPreview.toSend();
    message.suppressLinkPreview = m_linkPreview.suppressed();

    const QString typed = m_text;
    m_text.clear();
    emit textReset(QString());
    emit textChanged();
    m_linkPreview.textChanged(QString());
    ++m_sending;
    emit sendingChanged();
    emit composerChanged();
    [](QPointer<ConversationViewModel> self, actions::ConversationActions& conversations,
       std::optional<QString> id, std::optional<state::ContactRecord> contact,
       actions::ConversationActions::MessageDraft outgoing, QString before) -> QCoro::Task<> {
        const bool sent = co_await conversations.send(id, contact, outgoing);
        if (!self)
            co_return;
        --self->m_sending;
        emit self->sendingChanged();
        // The text comes back unless the user started a new one meanwhile.
        if (!sent && self->m_text.isEmpty()) {
            self->m_text = before;
            emit self->textReset(before);
            emit self->textChanged();
            self->m_linkPreview.textChanged(before);
        }
        emit self->composerChanged();
    }(this, actions().conversations(), target, draft, message, typed);
}

void ConversationViewModel::loadOlder()
{
    if (hasContext() && m_conversationId)
        actions().conversations().loadOlder(*m_conversationId);
}

QString ConversationViewModel::addPeopleTitle() const
{
    return i18n::translate(
        isGroup() ? QStringLiteral("social.conversationCenter.modal.groupAddMembersTitle")
                  : QStringLiteral("social.conversationCenter.modal.directToGroupTitle"));
}

QString ConversationViewModel::addPeopleDescription() const
{
    return i18n::translate(
        isGroup() ? QStringLiteral("social.conversationCenter.modal.groupAddMembersDescription")
                  : QStringLiteral("social.conversationCenter.modal.directToGroupDescription"));
}

QString ConversationViewModel::addPeopleConfirm() const
{
    return i18n::translate(
        isGroup() ? QStringLiteral("social.conversationCenter.modal.groupAddMembersConfirm")
                  : QStringLiteral("social.conversationCenter.modal.directToGroupConfirm"));
}

void ConversationViewModel::addPeople(const QStringList& userIds, const QString& name)
{
    if (!hasContext() || !m_conversationId || !m_hasSummary || m_addingPeople || userIds.isEmpty())
        return;
    m_addingPeople = true;
    emit dialogsChanged();
    [](QPointer<ConversationViewModel> self, actions::ConversationActions& conversations,
       QString id, QStringList ids, QString groupName) -> QCoro::Task<> {
        const bool added = co_await conversations.addMembers(id, ids, groupName);
        if (!self)
            co_return;
        self->m_addingPeople = false;
        emit self->dialogsChanged();
        emit self->addPeopleFinished(added);
    }(this, actions().conversations(), *m_conversationId, userIds, name);
}

void ConversationViewModel::rename(const QString& name)
{
    if (!hasContext() || !m_conversationId || !m_canRename || m_renaming ||
        name.trimmed().isEmpty())
        return;
    m_renaming = true;
    emit dialogsChanged();
    [](QPointer<ConversationViewModel> self, actions::ConversationActions& conversations,
       QString id, QString groupName) -> QCoro::Task<> {
        const bool renamed = co_await conversations.rename(id, groupName);
        if (!self)
            co_return;
        self->m_renaming = false;
        emit self->dialogsChanged();
        emit self->renameFinished(renamed);
    }(this, actions().conversations(), *m_conversationId, name);
}

void ConversationViewModel::report(const QString& messageId, const QString& reason)
{
    if (!hasContext() || !m_conversationId)
        return;
    [](QPointer<ConversationViewModel> self, actions::ConversationActions& conversations,
       QString id, QString message, QString text) -> QCoro::Task<> {
        const bool closes = co_await conversations.report(id, message, text);
        if (self)
            emit self->reportFinished(message, closes);
    }(this, actions().conversations(), *m_conversationId, messageId, reason);
}

QString ConversationViewModel::inviteCodeOf(const QString& content)
{
    return inviteCode(content).value_or(QString());
}

QString ConversationViewModel::quoteOf(const QVariant& replyTo)
{
    if (!replyTo.isValid() || replyTo.isNull())
        return {};
    return replyQuote(
        service::ReplyPreview::fromJson(QJsonObject::fromVariantMap(replyTo.toMap())));
}

QString ConversationViewModel::timeOf(const QString& createdAt)
{
    return shortDateTime(createdAt);
}

QString ConversationViewModel::letterOf(const QString& name)
{
    return views::initialOf(name);
}

} // namespace parlino::views
