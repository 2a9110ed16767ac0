#pragma once

#include <QLoggingCategory>

namespace parlino::voice {
Q_DECLARE_LOGGING_CATEGORY(lcVoice)
} // namespace parlino::voice
