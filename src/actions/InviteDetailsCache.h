#pragma once

// Invite details by code for the life of the workspace page: each code is fetched once however
// many cards show it; a failed fetch is not kept, so the next card that asks tries again.

#include "service/records/ServerRecords.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <optional>

namespace parlino::service {
class ApiClient;
}

namespace parlino::actions {

class InviteDetailsCache : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void setApi(service::ApiClient* api) { m_api = api; }
    std::optional<service::InvitePreview> details(const QString& code) const;
    bool isLoading(const QString& code) const { return m_loading.contains(code); }
    // Starts a fetch unless the code is known or already being fetched.
    void request(const QString& code);

signals:
    void loaded(const QString& code);
    void failed(const QString& code);

private:
    service::ApiClient* m_api = nullptr;
    QHash<QString, service::InvitePreview> m_details;
    QSet<QString> m_loading;
};

} // namespace parlino::actions
