#include "views/timeline/TypingText.h"

#include "i18n/Dictionary.h"

#include <QStringList>

namespace parlino::views {

QString typingLine(const QList<QJsonObject>& entries, const QString& ownId)
{
    QStringList names;
    for (const QJsonObject& entry : entries) {
        if (!ownId.isEmpty() && entry.value(QStringLiteral("userId")).toString() == ownId)
            continue;
        names.append(entry.value(QStringLiteral("displayName")).toString());
    }
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return i18n::translate(QStringLiteral("typing.one"), {{QStringLiteral("name"), names[0]}});
    if (names.size() == 2)
        return i18n::translate(
            QStringLiteral("typing.two"),
            {{QStringLiteral("first"), names[0]}, {QStringLiteral("second"), names[1]}});
    return i18n::translate(QStringLiteral("typing.many"),
                           {{QStringLiteral("count"), int(names.size())}});
}

} // namespace parlino::views
