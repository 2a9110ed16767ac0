/*
 * Checks whether any list element exactly and case-sensitively equals the hidden flag.
 */
#include "host/LaunchArguments.h"

namespace parlino::host {

bool hasHiddenArgument(const QStringList& arguments)
{
    return arguments.contains(QLatin1String(kHiddenArgument), Qt::CaseSensitive);
}

} // namespace parlino::host
