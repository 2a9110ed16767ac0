#include "voice/VoiceLog.h"

namespace parlino::voice {
Q_LOGGING_CATEGORY(lcVoice, "parlino.voice")
} // namespace parlino::voice
