#pragma once

#include <QString>
#include <utility>
#include <variant>

namespace parlino::signalr {

// Why a hub operation failed. httpStatus is set when the service refused the negotiation; the
// message then carries "Unauthorized" / "Status code '401'" the way callers look for it.
struct HubError
{
    QString message;
    int httpStatus = 0;

    bool unauthorized() const { return httpStatus == 401; }
};

// A value or a HubError.
template <typename T> class HubResult
{
public:
    HubResult(T value)
        : m_data(std::in_place_index<0>, std::move(value))
    {}
    HubResult(HubError error)
        : m_data(std::in_place_index<1>, std::move(error))
    {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    const HubError& error() const { return std::get<1>(m_data); }

private:
    std::variant<T, HubError> m_data;
};

} // namespace parlino::signalr
