#pragma once

#include <QString>
#include <optional>

namespace parlino::host {

// Orders release versions the semantic-versioning way: numbers first, a pre-release before its
// release, build metadata ignored. Nothing for a text that is not a version.
std::optional<int> compareVersions(const QString& left, const QString& right);

} // namespace parlino::host
