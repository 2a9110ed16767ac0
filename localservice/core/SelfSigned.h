#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ls {

struct TlsIdentity
{
    QByteArray certificatePem;
    QByteArray keyPem;
};

// A fresh P-256 key and a certificate signed by itself for localhost, 127.0.0.1 and ::1, valid
// for a week. Nobody trusts it: that is the point of serving with it.
std::optional<TlsIdentity> makeSelfSignedIdentity(QString* error);

} // namespace ls
