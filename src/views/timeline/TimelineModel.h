#pragma once

// One text channel's timeline: what the list shows (pages, the jump window, the highlight, the
// unread marker), when it reports reading, and what a message offers the user.

#include "views/common/ViewModel.h"
#include "views/mentions/MentionCodec.h"
#include "views/timeline/MessageListModel.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class TimelineModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelChanged)
    Q_PROPERTY(parlino::views::MessageListModel* messages READ messages CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(bool jumpLoading READ jumpLoading NOTIFY jumpChanged)
    Q_PROPERTY(QString highlightedId READ highlightedId NOTIFY highlightChanged)
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY highlightChanged)
    Q_PROPERTY(bool canManageMessages READ canManageMessages NOTIFY rightsChanged)
    Q_PROPERTY(bool canAddReactions READ canAddReactions NOTIFY rightsChanged)
    Q_PROPERTY(bool canManageReactions READ canManageReactions NOTIFY rightsChanged)
    Q_PROPERTY(bool serverActive READ serverActive NOTIFY rightsChanged)
    // The active server's id: where the channel's custom emoji come from.
    Q_PROPERTY(QString serverId READ serverId NOTIFY serverIdChanged)
    // Message ids (keys) whose pin change is on its way.
    Q_PROPERTY(QVariantMap pinsInFlight READ pinsInFlight NOTIFY pinsInFlightChanged)
    Q_PROPERTY(QString typingText READ typingText NOTIFY typingChanged)
    // Attachment ids (keys) being saved.
    Q_PROPERTY(QVariantMap savingAttachments READ savingAttachments NOTIFY savingChanged)

public:
    static constexpr int kHighlightMs = 2600;
    static constexpr int kReplySnippetLength = 72;

    explicit TimelineModel(QObject* parent = nullptr);
    TimelineModel(ViewContext& context, QObject* parent = nullptr);
    ~TimelineModel() override;

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString& channelId);
    MessageListModel* messages() { return &m_messages; }
    bool loading() const;
    bool hasMore() const;
    bool empty() const;
    bool jumpLoading() const;
    QString highlightedId() const;
    int highlightedRow() const;
    bool canManageMessages() const { return m_canManageMessages; }
    bool canAddReactions() const { return m_canAddReactions; }
    bool canManageReactions() const { return m_canManageReactions; }
    bool serverActive() const;
    QString serverId() const;
    QVariantMap pinsInFlight() const { return asKeys(m_pinsInFlight); }
    // Who else is typing here, in the order they started; empty when nobody is.
    QString typingText() const;
    QVariantMap savingAttachments() const { return asKeys(m_saving); }

    // The list's place: at the bottom or not, after every scroll and every change of the list.
    Q_INVOKABLE void setAtBottom(bool atBottom);
    Q_INVOKABLE void loadOlder();
    // The highlighted message is on screen: the jump is over, and the highlight fades later.
    Q_INVOKABLE void highlightShown();

    Q_INVOKABLE void reply(const QString& messageId);
    // Sends the edit unless the text is what the message holds; editClosed follows success.
    Q_INVOKABLE void saveEdit(const QString& messageId, const QString& encodedValue);
    Q_INVOKABLE void remove(const QString& messageId);
    Q_INVOKABLE void togglePin(const QString& messageId);
    Q_INVOKABLE void report(const QString& messageId, const QString& reason);
    // Asks where to save and saves; the attachment reads as saving meanwhile.
    Q_INVOKABLE void saveAttachment(const QString& messageId, const QString& attachmentId);
    // Answers through imageAddressReady.
    Q_INVOKABLE void requestImageAddress(const QString& messageId, const QString& attachmentId);

    // The reply preview's text: the replied message's content as edited, on one line.
    Q_INVOKABLE QString replySnippet(const QVariant& replyTo) const;
    Q_INVOKABLE static QString sizeText(qint64 bytes);

signals:
    void channelChanged();
    void loadingChanged();
    void pagingChanged();
    void emptyChanged();
    void jumpChanged();
    void highlightChanged();
    void rightsChanged();
    void serverIdChanged();
    void pinsInFlightChanged();
    void typingChanged();
    void savingChanged();
    // The list grew while the reader sat at the bottom: follow it.
    void followBottom();
    // The list should start at its newest message.
    void scrollToEnd();
    void editClosed(const QString& messageId);
    void reportFinished(const QString& messageId, bool closes);
    void pinChanged(const QString& messageId);
    // This channel's pinned messages may differ: pinned or unpinned here or elsewhere (the hub),
    // or a pinned message edited or deleted.
    void pinsChanged();
    void imageAddressReady(const QString& attachmentId, const QString& url);

protected:
    void contextReady() override;
    void retranslate() override { emit typingChanged(); }

private:
    static QVariantMap asKeys(const QSet<QString>& ids);
    void follow();
    void load();
    void refreshRights();
    // The reader's id and when they joined the active server; true when either changed.
    bool refreshViewer();
    void reportReadIfAtBottom();
    bool isUnread(const service::MessageFields& message) const;
    void onMessagesChanged(const QString& channelId);

    MessageListModel m_messages;
    QString m_channelId;
    QString m_joinedGroup;
    bool m_atBottom = true;
    bool m_wasEmpty = true;
    bool m_followOnInsert = false;
    // The load under way started from a jump target.
    bool m_jumpLoad = false;
    bool m_canManageMessages = false;
    bool m_canAddReactions = false;
    bool m_canManageReactions = false;
    QSet<QString> m_pinsInFlight;
    QSet<QString> m_saving;
    QTimer m_highlightTimer;
    QString m_viewer;
    QDateTime m_viewerJoinedAt;
};

} // namespace parlino::views
