#pragma once

#include <QString>
#include <optional>

namespace parlino::service {

// The `exp` claim (seconds since the epoch) of a JWT's payload; nothing when it cannot be read.
std::optional<double> decodeTokenExpiry(const QString& token);

// True when the token has a non-zero `exp` and has at most minValiditySeconds left at nowSeconds.
bool isTokenExpiring(const QString& token, double minValiditySeconds, double nowSeconds);
bool isTokenExpiring(const QString& token, double minValiditySeconds = 60);

double currentEpochSeconds();

} // namespace parlino::service
