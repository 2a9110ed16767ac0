#pragma once

#include <QString>
#include <QUrl>

namespace parlino::voice::livekit {

// Protocol version this client speaks on the signal connection.
inline constexpr int kProtocolVersion = 9;

struct SignalUrlParams
{
    QString token;
    bool autoSubscribe = true;
    // Resume an existing session instead of joining anew.
    bool reconnect = false;
    QString participantSid;
    int reconnectReason = 0;
};

struct SignalUrlResult
{
    QUrl url;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// <server>/rtc?access_token=…&auto_subscribe=1&sdk=cpp&protocol=<n>[&reconnect=1&sid=…].
// http and https name the same server as ws and wss. Anything but wss is refused, except ws to a
// loopback host when `allowInsecureLoopback` (development builds): the token travels in the URL.
SignalUrlResult buildSignalUrl(const QString& serverUrl, const SignalUrlParams& params,
                               bool allowInsecureLoopback);

// Scheme, host, port and path only: the query carries the token.
QString redactedSignalUrl(const QUrl& url);

} // namespace parlino::voice::livekit
