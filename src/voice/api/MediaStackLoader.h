#pragma once

#include "voice/api/MediaStack.h"

#include <QString>
#include <QStringList>

namespace parlino::voice {

// Loads the media module on first use and keeps it for the rest of the process. GUI thread only.
class MediaStackLoader
{
public:
    // Where the module is looked for: beside the program (a build tree), then in
    // ../lib/parlino (an installation).
    static QStringList defaultLocations();

    // The stack, loaded from the first default location that has the module. Null with the
    // reason in `error` when none can be loaded; a later call tries again.
    static MediaStack* load(QString* error = nullptr);
    // The same from one file.
    static MediaStack* load(const QString& path, QString* error = nullptr);

    static bool isLoaded();
};

} // namespace parlino::voice
