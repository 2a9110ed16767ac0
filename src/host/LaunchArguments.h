#pragma once

#include <QStringList>

namespace parlino::host {

inline constexpr const char kHiddenArgument[] = "--hidden";

// True when any argument (the program path included) is exactly "--hidden".
bool hasHiddenArgument(const QStringList& arguments);

} // namespace parlino::host
