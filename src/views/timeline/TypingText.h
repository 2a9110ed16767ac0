#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace parlino::views {

// The line under a channel or a conversation naming who types there, the user left out; empty
// when nobody else does.
QString typingLine(const QList<QJsonObject>& entries, const QString& ownId);

} // namespace parlino::views
