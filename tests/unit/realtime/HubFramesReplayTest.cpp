#include "FuzzHubFrames.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Replays the fuzzing seeds and every crash input kept beside them; the fuzz entry point aborts
// on any broken invariant, so reaching the end is the assertion.
TEST(HubFramesCorpus, EverySeedKeepsTheDecoderInvariants)
{
    const QDir corpus(QStringLiteral(PARLINO_SIGNALR_CORPUS));
    const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(seeds.isEmpty()) << "no seeds in " << PARLINO_SIGNALR_CORPUS;
    for (const QString& name : seeds) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Every prefix too: a stream cut anywhere must be as safe as a whole one.
        for (qsizetype length = 0; length <= bytes.size(); ++length)
            EXPECT_EQ(parlinoFuzzHubFrames(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                           size_t(length)),
                      0);
    }
}

} // namespace
