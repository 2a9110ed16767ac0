#pragma once

// The questions `parlino:` links put to the user: join a server from an invite link, or replace
// the signed-in account with the one a sign-in link hands over.

#include "views/common/ViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class DeepLinkPromptModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool invitePending READ invitePending NOTIFY changed)
    Q_PROPERTY(QString inviteCode READ inviteCode NOTIFY changed)
    Q_PROPERTY(bool handoffPending READ handoffPending NOTIFY changed)
    // The account a confirmed hand-off signs out.
    Q_PROPERTY(QString currentAccount READ currentAccount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit DeepLinkPromptModel(QObject* parent = nullptr);
    explicit DeepLinkPromptModel(ViewContext& context, QObject* parent = nullptr);

    bool invitePending() const;
    QString inviteCode() const;
    bool handoffPending() const;
    QString currentAccount() const;
    bool busy() const;

    Q_INVOKABLE void joinInvite();
    Q_INVOKABLE void cancelInvite();
    Q_INVOKABLE void confirmHandoff();
    Q_INVOKABLE void cancelHandoff();

signals:
    void changed();

protected:
    void contextReady() override;
};

} // namespace parlino::views
