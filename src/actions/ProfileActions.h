#pragma once

// Member popouts and profile cards: private notes, profile summaries, and the direct
// conversation a card's message button opens.

#include "actions/Scope.h"
#include "service/Result.h"
#include "service/records/UserRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace parlino::actions {

class ProfileActions : public QObject
{
    Q_OBJECT

public:
    explicit ProfileActions(Scope scope, QObject* parent = nullptr);

    QCoro::Task<service::Result<service::UserNote>> loadNote(QString userId);
    // The content is sent trimmed; the answer holds what the service stored.
    QCoro::Task<service::Result<service::UserNote>> saveNote(QString userId, QString content);
    QCoro::Task<service::Result<service::ProfileSummary>> loadSummary(QString userId);

    // The direct conversation with the user: `knownId`, else their friend entry's, else a listed
    // direct conversation with them, else a new one (listed at once). The friends workspace then
    // selects it. A failure is reported as a toast; answers whether it opened.
    QCoro::Task<bool> openDirectConversation(QString userId, std::optional<QString> knownId);

private:
    Scope m_scope;
};

} // namespace parlino::actions
