#pragma once

#include <QStringList>

namespace parlino::host {

inline constexpr const char kHiddenArgument[] = "--hidden";
// Development builds register the `parlino:` link handler only when started with this.
inline constexpr const char kRegisterLinksArgument[] = "--register-links";

// True when any argument (the program path included) is exactly "--hidden".
bool hasHiddenArgument(const QStringList& arguments);

} // namespace parlino::host
