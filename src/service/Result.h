#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <utility>
#include <variant>

namespace parlino::service {

// A failed service call as the interface sees it: the HTTP status and the error body the service
// sent ({code, message, metadata}), or no response at all.
struct ApiError
{
    int status = 0;          // 0 when no response arrived
    bool noResponse = false; // network failure, timeout, cancelled: nothing came back
    QString code;            // dotted service error code, empty when the body had none
    QString message;         // the service's own text; never shown to users
    QJsonObject metadata;    // named values for the error text
    QJsonValue body;         // the parsed body, or undefined when there was none
    bool signedOut = false;  // the session ended because of this failure; nothing to show

    static ApiError network(QString why = {})
    {
        ApiError e;
        e.noResponse = true;
        e.message = std::move(why);
        return e;
    }
    // A failure of ours rather than the service's (a malformed answer, a missing field).
    static ApiError client(QString why)
    {
        ApiError e;
        e.message = std::move(why);
        return e;
    }
};

// A value or an ApiError. Small on purpose: ok(), value(), error().
template <typename T> class Result
{
public:
    Result(T value)
        : m_data(std::in_place_index<0>, std::move(value))
    {}
    Result(ApiError error)
        : m_data(std::in_place_index<1>, std::move(error))
    {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_data); }
    T& value() & { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    const ApiError& error() const { return std::get<1>(m_data); }

private:
    std::variant<T, ApiError> m_data;
};

// For operations whose answer carries nothing the client reads.
struct Done
{
};

} // namespace parlino::service
