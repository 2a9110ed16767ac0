#pragma once

// The member popout: one open target; opening replaces it.

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

enum class PopoutSource { MemberList, MessageAuthor, MessageMention };

struct MemberPopout
{
    QString serverId;
    QString userId;
    QRectF anchorRect; // screen rectangle of the element clicked
    PopoutSource source = PopoutSource::MemberList;

    friend bool operator==(const MemberPopout&, const MemberPopout&) = default;
};

class MemberPopoutStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MemberPopoutStore is created once by the application")

public:
    using QObject::QObject;
    std::optional<MemberPopout> popout() const { return m_popout; }
    void openPopout(const MemberPopout& target);
    void closePopout();

signals:
    void popoutChanged();

private:
    std::optional<MemberPopout> m_popout;
};

} // namespace parlino::state
