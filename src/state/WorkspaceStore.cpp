#include "state/WorkspaceStore.h"

namespace parlino::state {

WorkspaceStore::WorkspaceStore(QObject* parent)
    : QObject(parent)
{}

void WorkspaceStore::install(Workspace workspace, const std::optional<QString>& conversationId,
                             const std::optional<ContactRecord>& contact)
{
    const bool workspaceMoved = m_activeWorkspace != workspace;
    const bool conversationMoved = m_selectedConversationId != conversationId;
    const bool contactMoved = m_selectedDirectContact != contact;
    m_activeWorkspace = workspace;
    m_selectedConversationId = conversationId;
    m_selectedDirectContact = contact;
    if (workspaceMoved)
        emit activeWorkspaceChanged();
    if (conversationMoved)
        emit selectedConversationIdChanged();
    if (contactMoved)
        emit selectedDirectContactChanged();
}

void WorkspaceStore::setActiveWorkspace(Workspace workspace)
{
    install(workspace, m_selectedConversationId, m_selectedDirectContact);
}

void WorkspaceStore::setSelectedConversationId(const std::optional<QString>& conversationId)
{
    install(m_activeWorkspace, conversationId, std::nullopt);
}

void WorkspaceStore::setSelectedDirectContact(const std::optional<ContactRecord>& contact)
{
    install(m_activeWorkspace, std::nullopt, contact);
}

void WorkspaceStore::reset()
{
    install(Workspace::Server, std::nullopt, std::nullopt);
}

} // namespace parlino::state
