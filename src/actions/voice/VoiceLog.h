/*
 * Declares the voice session log category shared by the voice source files.
 */
#pragma once

#include <QLoggingCategory>

namespace parlino::actions {
Q_DECLARE_LOGGING_CATEGORY(lcVoiceSession)
} // namespace parlino::actions
