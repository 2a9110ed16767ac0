#include "host/CursorRest.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QWindow>
#include <TestUtil.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using parlino::host::CursorRest;
using parlino::test::waitUntil;

namespace {

int flashTime()
{
    return QGuiApplication::styleHints()->cursorFlashTime();
}

} // namespace

TEST(CursorRest, StopsTheBlinkWhenIdleAndGivesItBackOnInput)
{
    const int platform = flashTime();
    ASSERT_GT(platform, 0);
    QWindow window;
    {
        CursorRest rest(nullptr, 50ms);
        ASSERT_TRUE(waitUntil([&] { return rest.resting(); }));
        EXPECT_EQ(flashTime(), 0);

        // Any key press wakes it, wherever it goes.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&window, &press);
        EXPECT_FALSE(rest.resting());
        EXPECT_EQ(flashTime(), platform);

        // Events that are not input leave the timer running: it rests again.
        QEvent expose(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &expose);
        ASSERT_TRUE(waitUntil([&] { return rest.resting(); }));
        EXPECT_EQ(flashTime(), 0);
    }
    // Gone while resting, it leaves the platform's blink behind.
    EXPECT_EQ(flashTime(), platform);
}
