#include "views/composer/ComposerModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "service/ErrorMessage.h"
#include "state/AppState.h"
#include "views/composer/SlashCommands.h"
#include "views/mentions/ActiveMentionDirectory.h"
#include "views/mentions/MentionCodec.h"

#include <QPointer>

namespace parlino::views {

namespace {

QString refusedFilesText(int count)
{
    // These two texts are fixed, in Turkish, whatever the display language.
    if (count == 1)
        return QStringLiteral("Bir dosya eklenemedi. Dosya başına sınır 25 MB.");
    return QStringLiteral("%1 dosya eklenemedi. Dosya başına sınır 25 MB.").arg(count);
}

} // namespace

ComposerModel::ComposerModel(QObject* parent)
    : ViewModel(parent)
{
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(kTypingIntervalMs);
    connect(&m_linkPreview, &LinkPreviewDraft::changed, this, &ComposerModel::previewChanged);
    connect(&m_attachments, &PendingAttachments::countChanged, this, &ComposerModel::stateChanged);
}

ComposerModel::ComposerModel(ViewContext& context, QObject* parent)
    : ComposerModel(parent)
{
    adopt(&context);
}

ComposerModel::~ComposerModel() = default;

void ComposerModel::contextReady()
{
    state::AppState& app = state();
    m_linkPreview.setResolver(&actions().messages());
    m_serverId = app.servers.activeServerId();
    connect(&app.messages, &state::MessageStore::replyTargetChanged, this,
            [this](const QString& channelId) {
                if (channelId == m_channelId) {
                    emit replyChanged();
                    emit focusRequested();
                }
            });
    connect(&app.servers, &state::ServerStore::commandsChanged, this,
            [this](const QString& serverId) {
                if (serverId == m_serverId)
                    updateCommands();
            });
    // Another server's people and commands: the typed text does not carry over.
    connect(&app.servers, &state::ServerStore::activeServerIdChanged, this, [this] {
        const auto next = state().servers.activeServerId();
        if (next == m_serverId)
            return;
        m_serverId = next;
        m_pickedCommandId.reset();
        emit textReset(QString());
        textEdited(QString(), 0);
    });
}

void ComposerModel::setChannelId(const QString& channelId)
{
    if (m_channelId == channelId)
        return;
    if (hasContext() && !m_channelId.isEmpty())
        state().messages.clearReplyTarget(m_channelId);
    m_channelId = channelId;
    m_attachments.clear();
    m_typingTimer.stop();
    emit channelChanged();
    emit replyChanged();
    emit stateChanged();
}

std::optional<service::ChannelMessage> ComposerModel::replyTarget() const
{
    if (!hasContext() || m_channelId.isEmpty())
        return std::nullopt;
    return state().messages.replyTarget(m_channelId);
}

bool ComposerModel::canSend() const
{
    return !sending() && (!m_value.trimmed().isEmpty() || m_attachments.rowCount() > 0);
}

bool ComposerModel::canAttach() const
{
    return !sending() && m_attachments.rowCount() < PendingAttachments::kMaxFiles;
}

bool ComposerModel::replying() const
{
    return replyTarget().has_value();
}

QString ComposerModel::replyAuthor() const
{
    const auto target = replyTarget();
    return target ? target->authorDisplayName : QString();
}

QString ComposerModel::replySnippet() const
{
    const auto target = replyTarget();
    if (!target)
        return {};
    if (target->isDeleted)
        return i18n::translate(QStringLiteral("chat.deletedMessage"));
    const auto directory = ActiveMentionDirectory::of(*context()).directory();
    QString text =
        decodeForEditing(target->content, directory ? *directory : emptyMentionDirectory())
            .value.trimmed();
    if (text.isEmpty()) {
        if (target->attachments.size() == 1)
            text = target->attachments.first().fileName;
        else if (target->attachments.size() > 1)
            text = i18n::translate(QStringLiteral("chat.replyAttachments"),
                                   {{QStringLiteral("count"), target->attachments.size()}});
    }
    return snippetLine(text, kReplySnippetLength);
}

QList<service::SlashCommand> ComposerModel::serverCommands() const
{
    if (!hasContext() || !m_serverId)
        return {};
    return state().servers.commands(*m_serverId);
}

QVariantList ComposerModel::commandSuggestions() const
{
    QVariantList list;
    for (const service::SlashCommand& command : m_suggestions) {
        QVariantMap item = command.toJson().toVariantMap();
        item.insert(QStringLiteral("syntax"), slash::syntaxLine(command));
        item.insert(QStringLiteral("initial"), command.name.left(1).toUpper());
        list.append(item);
    }
    return list;
}

std::optional<service::SlashCommand> ComposerModel::resolvedCommand() const
{
    return slash::resolve(m_value, m_pickedCommandId, serverCommands()).command;
}

QString ComposerModel::commandBot() const
{
    const auto command = resolvedCommand();
    return command ? command->botDisplayName : QString();
}

QString ComposerModel::commandSyntax() const
{
    const auto command = resolvedCommand();
    return command ? slash::syntaxLine(*command) : QString();
}

QString ComposerModel::commandDescription() const
{
    const auto command = resolvedCommand();
    return command ? command->description : QString();
}

bool ComposerModel::previewVisible() const
{
    return m_linkPreview.visible();
}

QVariantMap ComposerModel::preview() const
{
    return m_linkPreview.preview();
}

void ComposerModel::textEdited(const QString& value, int caret)
{
    const bool changed = value != m_value;
    m_value = value;
    m_caret = caret;
    if (changed && !value.isEmpty() && !m_typingTimer.isActive() && hasContext() &&
        !m_channelId.isEmpty()) {
        actions().messages().sendTyping(m_channelId);
        m_typingTimer.start();
    }
    // The picked command is kept only while its name is still the one typed.
    if (m_pickedCommandId) {
        const QString typed = slash::parse(value).name;
        bool stillNamed = false;
        for (const service::SlashCommand& command : serverCommands())
            stillNamed |= command.id == *m_pickedCommandId && command.name == typed;
        if (!stillNamed)
            m_pickedCommandId.reset();
    }
    updateCommands();
    if (changed)
        m_linkPreview.textChanged(m_value, slash::isCommandText(m_value));
    emit stateChanged();
}

void ComposerModel::caretMoved(int caret)
{
    if (caret == m_caret)
        return;
    m_caret = caret;
    updateCommands();
}

void ComposerModel::updateCommands()
{
    const auto found = slash::trigger(m_value, m_caret);
    QList<service::SlashCommand> next;
    if (found) {
        const i18n::Language language = i18n::currentLocale();
        next = slash::suggestions(found->query, serverCommands(), language);
    }
    m_triggerStart = found ? std::optional<qsizetype>(found->nameStart) : std::nullopt;
    m_suggestions = next;
    m_commandHighlight =
        m_suggestions.isEmpty() ? 0 : std::min(m_commandHighlight, int(m_suggestions.size()) - 1);
    emit commandsChanged();
}

bool ComposerModel::handleCommandKey(int key)
{
    if (m_suggestions.isEmpty())
        return false;
    const int count = int(m_suggestions.size());
    switch (key) {
    case Qt::Key_Down:
        m_commandHighlight = (m_commandHighlight + 1) % count;
        emit commandsChanged();
        return true;
    case Qt::Key_Up:
        m_commandHighlight = (m_commandHighlight + count - 1) % count;
        emit commandsChanged();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        applyCommand(m_commandHighlight);
        return true;
    default:
        return false;
    }
}

void ComposerModel::applyCommand(int row)
{
    if (row < 0 || row >= m_suggestions.size())
        return;
    const auto found = slash::trigger(m_value, m_caret);
    if (!found)
        return;
    const service::SlashCommand command = m_suggestions.at(row);
    const slash::Applied applied = slash::apply(m_value, *found, command);
    m_pickedCommandId = command.id;
    emit textReplaced(applied.text, int(applied.caret));
    // The editor reports the change back through textEdited; the pick must survive it.
    m_value = applied.text;
    m_caret = int(applied.caret);
    updateCommands();
    emit stateChanged();
}

void ComposerModel::dismissPreview()
{
    m_linkPreview.dismiss();
}

void ComposerModel::addFiles(const QList<QUrl>& files)
{
    if (sending())
        return;
    const int refused = m_attachments.add(PendingAttachments::describe(files));
    if (refused > 0 && hasContext())
        state().toasts.error(refusedFilesText(refused));
    emit stateChanged();
}

void ComposerModel::removeAttachment(const QString& id)
{
    if (!sending())
        m_attachments.remove(id);
}

void ComposerModel::clearAttachments()
{
    m_attachments.clear();
}

void ComposerModel::clearReply()
{
    if (hasContext() && !m_channelId.isEmpty())
        state().messages.clearReplyTarget(m_channelId);
}

void ComposerModel::send(const QString& encoded, const QString& plain)
{
    if (!hasContext() || sending() || m_channelId.isEmpty())
        return;
    if (encoded.trimmed().isEmpty() && m_attachments.rowCount() == 0)
        return;
    runSend(encoded, plain);
}

void ComposerModel::clearAfterSend()
{
    m_pickedCommandId.reset();
    clearReply();
    m_attachments.clear();
    emit textReset(QString());
    textEdited(QString(), 0);
}

const PendingAttachment* ComposerModel::pendingItem(const QString& id) const
{
    for (const PendingAttachment& item : m_attachments.items()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

QCoro::Task<bool> ComposerModel::uploadOne(QString channelId, QString id)
{
    const PendingAttachment* listed = pendingItem(id);
    if (!listed)
        co_return true;
    if (listed->objectKey)
        co_return true;
    QPointer<ComposerModel> self = this;
    PendingAttachment item = *listed;
    item.status = PendingAttachment::Status::Uploading;
    item.error.clear();
    m_attachments.patch(id, item);
    service::Result<service::UploadSession> uploaded =
        co_await actions().messages().uploadAttachment(channelId, item.path, item.fileName,
                                                       uploadContentType(item.fileName, item.type),
                                                       item.size);
    if (!self)
        co_return false;
    if (uploaded.ok()) {
        item.status = PendingAttachment::Status::Uploaded;
        item.objectKey = uploaded.value().objectKey;
        item.publicUrl = uploaded.value().publicUrl;
    } else {
        item.status = PendingAttachment::Status::Error;
        item.error = service::errorMessage(uploaded.error(), QStringLiteral("chat.uploadFailed"));
    }
    m_attachments.patch(id, item);
    co_return uploaded.ok();
}

QCoro::Task<> ComposerModel::runSend(QString encoded, QString plain)
{
    QPointer<ComposerModel> self = this;
    state::AppState& app = state();
    actions::MessageActions& messages = actions().messages();
    const QString channelId = m_channelId;

    const slash::Resolution command = slash::resolve(plain, m_pickedCommandId, serverCommands());
    if (command.ambiguous) {
        app.toasts.error(i18n::translate(QStringLiteral("chat.command.ambiguous")));
        co_return;
    }
    if (command.command && (m_attachments.rowCount() > 0 || replyTarget())) {
        app.toasts.error(i18n::translate(QStringLiteral("chat.command.attachmentsUnsupported")));
        co_return;
    }

    ++m_sending;
    emit sendingChanged();
    emit stateChanged();
    const auto finish = [&] {
        --m_sending;
        emit sendingChanged();
        emit stateChanged();
        emit focusRequested();
    };

    if (command.command) {
        const auto answer =
            co_await messages.executeCommand(channelId, command.command->id, plain.trimmed());
        if (!self)
            co_return;
        if (answer.ok()) {
            clearAfterSend();
        } else {
            emit textReset(encoded);
            app.toasts.error(
                service::errorMessage(answer.error(), QStringLiteral("chat.sendFailed")));
        }
        finish();
        co_return;
    }

    service::messageApi::ChannelMessageDraft draft;
    draft.content = encoded.trimmed();
    if (const auto target = replyTarget())
        draft.replyToMessageId = target->id;

    // Files go up in list order; one already up keeps its key and is not sent again.
    QStringList order;
    for (const PendingAttachment& item : m_attachments.items())
        order.append(item.id);
    for (qsizetype at = 0; at < order.size(); ++at) {
        const bool uploaded = co_await uploadOne(channelId, order.at(at));
        if (!self)
            co_return;
        const PendingAttachment* item = pendingItem(order.at(at));
        if (!item)
            continue;
        if (!uploaded) {
            emit textReset(encoded);
            app.toasts.error(item->error);
            finish();
            co_return;
        }
        draft.attachments.append({*item->objectKey, item->fileName});
    }

    draft.linkPreview = m_linkPreview.toSend();
    draft.suppressLinkPreview = m_linkPreview.suppressed();

    const auto sent = co_await messages.send(channelId, draft);
    if (!self)
        co_return;
    if (sent.ok()) {
        clearAfterSend();
    } else {
        emit textReset(encoded);
        app.toasts.error(service::errorMessage(sent.error(), QStringLiteral("chat.sendFailed")));
    }
    finish();
}

} // namespace parlino::views
