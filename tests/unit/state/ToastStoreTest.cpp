/*
 * Tests ToastStore as a Qt list model of toasts that each remove themselves after a fixed
 * lifetime. The timer is injected through setScheduler, so most tests substitute ManualClock and
 * move time by hand. The last test keeps the default scheduler and only waits for the removal to
 * happen. QAbstractItemModelTester checks the row insertions and removals where it is attached.
 */
#include "state/ToastStore.h"

#include "ViewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <gtest/gtest.h>

using namespace parlino::state;

namespace {

// A clock the test moves by hand: callbacks run when their time is reached.
struct ManualClock
{
    // A callback and the absolute time, in ms on the clock, at which it becomes due.
    struct Pending
    {
        int due;
        std::function<void()> callback;
    };
    int now = 0;
    std::vector<Pending> pending;

    // The scheduler captures the clock by pointer, so the clock must outlive the store's use of
    // it. The QObject context argument is ignored.
    ToastStore::Scheduler scheduler()
    {
        return [this](int delayMs, QObject*, std::function<void()> callback) {
            pending.push_back({now + delayMs, std::move(callback)});
        };
    }
    // Due callbacks, those at or before the new time, are moved out by erase_if and run only
    // afterwards, so a callback that schedules again never alters pending mid-walk. They run in
    // insertion order, not sorted by due time.
    void advance(int ms)
    {
        now += ms;
        std::vector<Pending> due;
        std::erase_if(pending, [&](Pending& p) {
            if (p.due > now)
                return false;
            due.push_back(std::move(p));
            return true;
        });
        for (auto& p : due)
            p.callback();
    }
};

QStringList messages(const ToastStore& store)
{
    QStringList list;
    for (const Toast& toast : store.toasts())
        list << toast.message;
    return list;
}

} // namespace

TEST(ToastStore, ToastsAppendInOrderWithTheirTypes)
{
    ToastStore store(nullptr);
    QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ManualClock clock;
    store.setScheduler(clock.scheduler());
    store.success(QStringLiteral("saved"));
    store.error(QStringLiteral("failed"));
    store.info(QStringLiteral("note"));
    ASSERT_EQ(store.rowCount(), 3);
    EXPECT_EQ(messages(store), (QStringList{"saved", "failed", "note"}));
    const QList<ToastKind> types{store.toasts()[0].type, store.toasts()[1].type,
                                 store.toasts()[2].type};
    EXPECT_EQ(types, (QList<ToastKind>{ToastKind::Success, ToastKind::Error, ToastKind::Info}));
    EXPECT_EQ(store.data(store.index(1), ToastStore::TypeRole).toInt(), int(ToastKind::Error));
    EXPECT_EQ(store.roleNames().value(ToastStore::IdRole), "toastId");
}

// Lifetime counts from each toast's own creation. "first", added at 0, goes at 4000; "second",
// added at 1500, goes at 1500+2499+1+1499+1 = 5500.
TEST(ToastStore, EachToastLivesFourSeconds)
{
    ToastStore store(nullptr);
    ManualClock clock;
    store.setScheduler(clock.scheduler());
    store.info(QStringLiteral("first"));
    clock.advance(1500);
    store.info(QStringLiteral("second"));
    clock.advance(2499);
    EXPECT_EQ(messages(store), (QStringList{"first", "second"}));
    clock.advance(1); // 4000 ms after the first
    EXPECT_EQ(messages(store), (QStringList{"second"}));
    clock.advance(1499);
    EXPECT_EQ(messages(store), (QStringList{"second"}));
    clock.advance(1);
    EXPECT_TRUE(store.toasts().isEmpty());
}

// Removing b by its returned id leaves a and c, and an unknown id is ignored. When every timer
// fires, b's finds nothing to remove, while a's and c's empty the list.
TEST(ToastStore, RemovingAToastTakesOnlyThatOneAndItsTimerThenDoesNothing)
{
    ToastStore store(nullptr);
    QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ManualClock clock;
    store.setScheduler(clock.scheduler());
    store.info(QStringLiteral("a"));
    const QString b = store.error(QStringLiteral("b"));
    store.success(QStringLiteral("c"));
    store.remove(b);
    EXPECT_EQ(messages(store), (QStringList{"a", "c"}));
    store.remove(QStringLiteral("no-such-id"));
    EXPECT_EQ(store.rowCount(), 2);
    clock.advance(ToastStore::kLifetimeMs);
    EXPECT_TRUE(store.toasts().isEmpty());
}

// A scheduler that drops its callbacks keeps all 200 toasts alive. Each id must be non-empty, use
// only 0-9 and a-z, and be unique.
TEST(ToastStore, IdsAreBase36AndDistinct)
{
    ToastStore store(nullptr);
    store.setScheduler([](int, QObject*, std::function<void()>) {});
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString id = store.info(QString::number(i));
        EXPECT_FALSE(id.isEmpty());
        for (QChar c : id)
            EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200);
}

TEST(ToastStore, TheRealTimerRemovesAToastAfterItsLifetime)
{
    // Only that the default scheduler is wired to a timer: the removal is awaited, not timed.
    ToastStore store(nullptr);
    store.info(QStringLiteral("soon gone"));
    EXPECT_EQ(store.rowCount(), 1);
    EXPECT_TRUE(parlino::test::waitUntil([&] { return store.rowCount() == 0; },
                                         ToastStore::kLifetimeMs * 3));
}
