#pragma once

// The profile card: one open target; opening replaces it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

struct ProfileCardTarget
{
    QString userId;
    std::optional<QString> serverId;

    friend bool operator==(const ProfileCardTarget&, const ProfileCardTarget&) = default;
};

class ProfileCardStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ProfileCardStore is created once by the application")

public:
    using QObject::QObject;
    std::optional<ProfileCardTarget> profile() const { return m_profile; }
    void openProfile(const ProfileCardTarget& target);
    void closeProfile();

signals:
    void profileChanged();

private:
    std::optional<ProfileCardTarget> m_profile;
};

} // namespace parlino::state
