#pragma once

// The member popout: the member the popout store points at (shown only while they are a member
// of its server), their roles and private note, where the card goes, and the ways it closes,
// each saving the note first.

#include "service/records/ServerRecords.h"
#include "state/MemberPopoutStore.h"
#include "views/common/ViewModel.h"
#include "views/profile/NoteEditor.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class MemberPopoutModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString serverId READ serverId NOTIFY changed)
    // The clicked element's rectangle in window coordinates.
    Q_PROPERTY(double anchorLeft READ anchorLeft NOTIFY changed)
    Q_PROPERTY(double anchorTop READ anchorTop NOTIFY changed)
    Q_PROPERTY(double anchorWidth READ anchorWidth NOTIFY changed)
    Q_PROPERTY(double anchorHeight READ anchorHeight NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(bool isBot READ isBot NOTIFY changed)
    Q_PROPERTY(QString presenceLabel READ presenceLabel NOTIFY changed)
    Q_PROPERTY(QString presenceColor READ presenceColor NOTIFY changed)
    Q_PROPERTY(QString joinedText READ joinedText NOTIFY changed)
    Q_PROPERTY(QString bannerColor READ bannerColor NOTIFY changed)
    // Chips {id, name, color}: the first four until expanded.
    Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
    Q_PROPERTY(int hiddenRoleCount READ hiddenRoleCount NOTIFY changed)
    Q_PROPERTY(bool rolesExpanded READ rolesExpanded WRITE setRolesExpanded NOTIFY changed)
    Q_PROPERTY(parlino::views::NoteEditor* note READ note CONSTANT)
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterChanged)

public:
    static constexpr int kCollapsedRoles = 4;

    explicit MemberPopoutModel(QObject* parent = nullptr);
    explicit MemberPopoutModel(ViewContext& context, QObject* parent = nullptr);

    bool shown() const { return m_member.has_value(); }
    QString userId() const { return m_target ? m_target->userId : QString(); }
    QString serverId() const { return m_target ? m_target->serverId : QString(); }
    QRectF anchorRect() const { return m_target ? m_target->anchorRect : QRectF(); }
    double anchorLeft() const { return anchorRect().left(); }
    double anchorTop() const { return anchorRect().top(); }
    double anchorWidth() const { return anchorRect().width(); }
    double anchorHeight() const { return anchorRect().height(); }
    QString label() const { return m_label; }
    QString username() const { return m_member ? m_member->username : QString(); }
    QString avatarUrl() const
    {
        return m_member ? m_member->avatarUrl.value_or(QString()) : QString();
    }
    QString initial() const;
    bool isBot() const { return m_member && m_member->isBot; }
    QString presenceLabel() const { return m_presenceLabel; }
    QString presenceColor() const { return m_presenceColor; }
    QString joinedText() const { return m_joinedText; }
    QString bannerColor() const { return m_bannerColor; }
    QVariantList roles() const;
    int hiddenRoleCount() const;
    bool rolesExpanded() const { return m_rolesExpanded; }
    void setRolesExpanded(bool expanded);
    NoteEditor* note() const { return m_note; }
    QString counterText() const;

    // Window coordinates of the card's top-left corner beside `anchor` for its measured size.
    Q_INVOKABLE QPointF position(const QRectF& anchor, double cardWidth, double cardHeight,
                                 double windowWidth, double windowHeight) const;
    // Saves the note, then closes the popout if it still shows the same target.
    Q_INVOKABLE void close();
    // Saves the note, closes the popout and opens the profile card for its member.
    Q_INVOKABLE void openFullProfile();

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
    std::optional<state::MemberPopout> m_target;
    std::optional<service::Member> m_member;
    QList<service::Role> m_roles;
    QString m_label;
    QString m_presenceLabel;
    QString m_presenceColor;
    QString m_joinedText;
    QString m_bannerColor;
    bool m_rolesExpanded = false;
};

} // namespace parlino::views
