#pragma once

// What `parlino:` links have left waiting for the user: an invite held until someone signs in, an
// invite shown for confirmation, and a sign-in hand-off that would replace the signed-in account.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

struct PendingHandoff
{
    QString code;
    std::optional<QString> inviteCode;
    // The account the hand-off would sign out, as the user knows it.
    QString currentAccount;

    friend bool operator==(const PendingHandoff&, const PendingHandoff&) = default;
};

class DeepLinkStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DeepLinkStore is created once by the application")

public:
    using QObject::QObject;

    const std::optional<QString>& pendingInvite() const { return m_pendingInvite; }
    void setPendingInvite(std::optional<QString> code);

    const std::optional<QString>& invitePreview() const { return m_invitePreview; }
    void setInvitePreview(std::optional<QString> code);

    const std::optional<PendingHandoff>& pendingHandoff() const { return m_pendingHandoff; }
    void setPendingHandoff(std::optional<PendingHandoff> handoff);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    void reset();

signals:
    void changed();

private:
    std::optional<QString> m_pendingInvite;
    std::optional<QString> m_invitePreview;
    std::optional<PendingHandoff> m_pendingHandoff;
    bool m_busy = false;
};

} // namespace parlino::state
