#pragma once

// The full profile card: the summary and the note loaded together, the member entry of the
// server it was opened from, the badges, the mutual servers and friends, the message button, and
// closing (the note saved first).

#include "service/records/ServerRecords.h"
#include "service/records/UserRecords.h"
#include "state/ProfileCardStore.h"
#include "views/common/ViewModel.h"
#include "views/profile/NoteEditor.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class ProfileCardModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(bool isBot READ isBot NOTIFY changed)
    Q_PROPERTY(bool isSelf READ isSelf NOTIFY changed)
    Q_PROPERTY(QString presenceColor READ presenceColor NOTIFY changed)
    Q_PROPERTY(QString presenceLabel READ presenceLabel NOTIFY changed)
    // "In this server: …", or empty.
    Q_PROPERTY(QString nicknameText READ nicknameText NOTIFY changed)
    Q_PROPERTY(QStringList badges READ badges NOTIFY changed)
    Q_PROPERTY(QString headerColor READ headerColor NOTIFY changed)
    Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
    // {id, name, iconUrl, initial, members}
    Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
    // {id, name, username, avatarUrl, initial}
    Q_PROPERTY(QVariantList friends READ friends NOTIFY changed)
    Q_PROPERTY(QString serversTab READ serversTab NOTIFY changed)
    Q_PROPERTY(QString friendsTab READ friendsTab NOTIFY changed)
    Q_PROPERTY(QString serversEmpty READ serversEmpty NOTIFY changed)
    Q_PROPERTY(QString friendsEmpty READ friendsEmpty NOTIFY changed)
    Q_PROPERTY(bool canMessage READ canMessage NOTIFY changed)
    Q_PROPERTY(bool messageOpening READ messageOpening NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(parlino::views::NoteEditor* note READ note CONSTANT)
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterChanged)

public:
    enum Tab { InfoTab, ServersTab, FriendsTab };
    Q_ENUM(Tab)

    explicit ProfileCardModel(QObject* parent = nullptr);
    explicit ProfileCardModel(ViewContext& context, QObject* parent = nullptr);

    bool shown() const { return m_target.has_value(); }
    bool loading() const { return m_loading; }
    QString userId() const { return m_target ? m_target->userId : QString(); }
    QString title() const;
    QString username() const;
    QString avatarUrl() const;
    QString initial() const;
    bool isBot() const;
    bool isSelf() const;
    QString presenceColor() const { return m_presenceColor; }
    QString presenceLabel() const { return m_presenceLabel; }
    QString nicknameText() const;
    QStringList badges() const { return m_badges; }
    QString headerColor() const { return m_headerColor; }
    QVariantList roles() const { return m_roleChips; }
    QVariantList servers() const;
    QVariantList friends() const;
    QString serversTab() const;
    QString friendsTab() const;
    QString serversEmpty() const;
    QString friendsEmpty() const;
    bool canMessage() const;
    bool messageOpening() const { return m_messageOpening; }
    int tab() const { return m_tab; }
    void setTab(int tab);
    NoteEditor* note() const { return m_note; }
    QString counterText() const;

    // Opens (or creates) the direct conversation, shows it and closes the card.
    Q_INVOKABLE void sendMessage();
    // Saves the note, then closes the card if it still shows the same target.
    Q_INVOKABLE void close();

signals:
    void changed();
    void counterChanged();

protected:
    void contextReady() override;
    void retranslate() override { refresh(); }

private:
    void targetChanged();
    void refresh();

    NoteEditor* m_note;
    std::optional<state::ProfileCardTarget> m_target;
    std::optional<service::ProfileSummary> m_summary;
    std::optional<service::Member> m_member;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_messageOpening = false;
    int m_tab = InfoTab;
    QString m_presenceColor;
    QString m_presenceLabel;
    QStringList m_badges;
    QString m_headerColor;
    QVariantList m_roleChips;
};

} // namespace parlino::views
