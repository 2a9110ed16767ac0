#pragma once

// The external link waiting for the user to confirm it; a new request replaces it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

struct PendingLink
{
    std::optional<QString> title;
    QString url;
    std::optional<QString> host;

    friend bool operator==(const PendingLink&, const PendingLink&) = default;
};

class LinkOpenStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LinkOpenStore is created once by the application")

public:
    using QObject::QObject;
    std::optional<PendingLink> pendingLink() const { return m_pendingLink; }
    void requestLinkOpen(const PendingLink& link);
    void clearPendingLink();

signals:
    void pendingLinkChanged();

private:
    std::optional<PendingLink> m_pendingLink;
};

} // namespace parlino::state
