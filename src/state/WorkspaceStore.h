#pragma once

// Which workspace is shown and, in the direct-message workspace, what is selected.

#include "service/records/ServerRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

enum class Workspace { Server, Friends };

// A person a direct conversation can be opened with, built from a friend, member or conversation
// member.
struct ContactRecord
{
    QString userId;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    QString status;
    std::optional<QString> directConversationId;
    std::optional<QString> friendsSince;
    bool isFriend = false;
    QList<service::Server> sharedServers;
    QString sharedServerLabel;

    friend bool operator==(const ContactRecord&, const ContactRecord&) = default;
};

class WorkspaceStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WorkspaceStore is created once by the application")

public:
    explicit WorkspaceStore(QObject* parent = nullptr);

    Workspace activeWorkspace() const { return m_activeWorkspace; }
    std::optional<QString> selectedConversationId() const { return m_selectedConversationId; }
    std::optional<ContactRecord> selectedDirectContact() const { return m_selectedDirectContact; }

    void setActiveWorkspace(Workspace workspace);
    // Selecting a conversation drops the draft contact, and the other way round.
    void setSelectedConversationId(const std::optional<QString>& conversationId);
    void setSelectedDirectContact(const std::optional<ContactRecord>& contact);
    void reset();

signals:
    void activeWorkspaceChanged();
    void selectedConversationIdChanged();
    void selectedDirectContactChanged();

private:
    void install(Workspace workspace, const std::optional<QString>& conversationId,
                 const std::optional<ContactRecord>& contact);

    Workspace m_activeWorkspace = Workspace::Server;
    std::optional<QString> m_selectedConversationId;
    std::optional<ContactRecord> m_selectedDirectContact;
};

} // namespace parlino::state
