/*
 * Fetches invite previews by code, with at most one request per code. request marks the code as
 * loading, and a detached coroutine awaits the API. A success is stored and emits loaded; a
 * failure emits failed without storing anything, so a later request retries.
 */
#include "actions/InviteDetailsCache.h"

#include "service/rest/InviteApi.h"

namespace parlino::actions {

std::optional<service::InvitePreview> InviteDetailsCache::details(const QString& code) const
{
    const auto it = m_details.constFind(code);
    if (it == m_details.cend())
        return std::nullopt;
    return *it;
}

void InviteDetailsCache::request(const QString& code)
{
    if (!m_api || code.isEmpty() || m_details.contains(code) || m_loading.contains(code))
        return;
    m_loading.insert(code);
    // If the cache is destroyed before the answer arrives, the guarded pointer drops the result.
    [](QPointer<InviteDetailsCache> self, service::ApiClient* api,
       QString wanted) -> QCoro::Task<> {
        auto preview = co_await service::inviteApi::get(*api, wanted);
        if (!self)
            co_return;
        self->m_loading.remove(wanted);
        if (preview.ok()) {
            self->m_details.insert(wanted, preview.value());
            emit self->loaded(wanted);
        } else {
            emit self->failed(wanted);
        }
    }(this, m_api, code);
}

} // namespace parlino::actions
