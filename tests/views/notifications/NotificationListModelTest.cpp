// The notification center's list follows the store row by row, so an open list keeps its place,
// and its relative times move on while the center is open.

#include "views/notifications/NotificationListModel.h"

#include "state/notifications/NotificationStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using parlino::i18n::Language;
using parlino::state::ClientNotification;
using parlino::state::NotificationStore;
using parlino::views::NotificationListModel;

namespace {

// Builds a minimal record with a fixed type and raw type, a title made from the id, and the given
// creation time. The list orders rows by that time.
ClientNotification notification(const QString& id, const QString& createdAt)
{
    ClientNotification n;
    n.id = id;
    n.type = QStringLiteral("channelTag");
    n.rawType = QStringLiteral("user_tagged");
    n.title = QStringLiteral("Title of ") + id;
    n.createdAt = createdAt;
    return n;
}

// The spies are members, so they are attached before the constructor body runs and also catch the
// signals emitted during setup. The constructor clears them afterwards, so each test counts only
// the signals caused by its own actions.
struct ListRig
{
    NotificationStore store{[] { return QStringLiteral("2026-03-01T12:00:00.000Z"); }};
    NotificationListModel list;
    QSignalSpy resets{&list, &NotificationListModel::modelReset};
    QSignalSpy changed{&list, &NotificationListModel::dataChanged};
    QSignalSpy inserted{&list, &NotificationListModel::rowsInserted};
    QSignalSpy removed{&list, &NotificationListModel::rowsRemoved};

    ListRig()
    {
        list.setLanguage(Language::En);
        // Three entries one hour apart, newest first, all older than the store's fixed clock.
        store.applyCenterSnapshot({notification("n1", "2026-03-01T11:00:00.000Z"),
                                   notification("n2", "2026-03-01T10:00:00.000Z"),
                                   notification("n3", "2026-03-01T09:00:00.000Z")},
                                  {}, 3);
        list.setSources(&store, nullptr);
        for (QSignalSpy* spy : {&resets, &changed, &inserted, &removed})
            spy->clear();
    }

    // Reads the id role row by row, which gives the list's current order.
    QStringList ids() const
    {
        QStringList out;
        for (int row = 0; row < list.rowCount(); ++row)
            out << list.data(list.index(row), NotificationListModel::IdRole).toString();
        return out;
    }
};

TEST(NotificationListModelTest, ChangingOneNotificationChangesOnlyItsRow)
{
    ListRig rig;
    rig.store.markNotificationAsRead("n2");
    EXPECT_EQ(rig.resets.count(), 0);
    ASSERT_EQ(rig.changed.count(), 1);
    // For dataChanged, argument 0 is the top-left index and argument 1 the bottom-right index.
    // Both being row 1 means only n2's row was announced.
    EXPECT_EQ(rig.changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(rig.changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_FALSE(rig.list.data(rig.list.index(1), NotificationListModel::UnreadRole).toBool());

    ClientNotification retitled = notification("n3", "2026-03-01T09:00:00.000Z");
    retitled.title = QStringLiteral("New title");
    // An upsert with an id that is already listed updates that row in place at row 2. No insert
    // and no reset follow.
    rig.store.upsertNotification(retitled);
    EXPECT_EQ(rig.resets.count(), 0);
    ASSERT_EQ(rig.changed.count(), 2);
    EXPECT_EQ(rig.changed.at(1).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(rig.list.textsOf("n3")->headline, "New title");
}

TEST(NotificationListModelTest, ArrivalsAndRemovalsMoveOnlyTheirRows)
{
    ListRig rig;
    // n0 is newer than n1 but older than the store's clock, so it sorts to the top. Argument 1 of
    // rowsInserted is the first inserted row.
    rig.store.upsertNotification(notification("n0", "2026-03-01T11:30:00.000Z"));
    EXPECT_EQ(rig.resets.count(), 0);
    ASSERT_EQ(rig.inserted.count(), 1);
    EXPECT_EQ(rig.inserted.at(0).at(1).toInt(), 0) << "the newest goes on top";
    EXPECT_EQ(rig.changed.count(), 0) << "the rows already listed stay as they are";
    EXPECT_EQ(rig.ids(), QStringList({"n0", "n1", "n2", "n3"}));

    // This snapshot leaves out n2. In the list n0, n1, n2, n3, n2 sits at row 2, so a single
    // rowsRemoved for row 2 is expected and the other rows stay.
    rig.store.applyCenterSnapshot({notification("n0", "2026-03-01T11:30:00.000Z"),
                                   notification("n1", "2026-03-01T11:00:00.000Z"),
                                   notification("n3", "2026-03-01T09:00:00.000Z")},
                                  {}, 3);
    EXPECT_EQ(rig.resets.count(), 0);
    ASSERT_EQ(rig.removed.count(), 1);
    EXPECT_EQ(rig.removed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(rig.list.count(), 3);
    EXPECT_EQ(rig.ids(), QStringList({"n0", "n1", "n3"}));
}

TEST(NotificationListModelTest, RelativeTimesMoveOnWhileTheCenterIsOpen)
{
    ListRig rig;
    QDateTime now = QDateTime::fromString("2026-03-01T11:00:10Z", Qt::ISODate);
    // The clock is set to ten seconds after the newest entry, which gives "Just now". Moving it on
    // by five minutes gives "5 minutes ago".
    rig.list.setClock([&now] { return now; });
    const auto timeOf = [&](int row) {
        return rig.list.data(rig.list.index(row), NotificationListModel::TimeLabelRole).toString();
    };
    EXPECT_EQ(timeOf(0), "Just now");
    EXPECT_FALSE(rig.list.liveTimes());

    rig.changed.clear();
    rig.list.setLiveTimes(true);
    EXPECT_TRUE(rig.list.liveTimes());
    now = now.addSecs(5 * 60);
    // Calling refreshTimes directly stands in for the timer tick, so the test does not have to
    // wait.
    rig.list.refreshTimes(); // what the running timer does
    EXPECT_EQ(timeOf(0), "5 minutes ago");
    ASSERT_FALSE(rig.changed.isEmpty());
    for (const QList<QVariant>& signal : std::as_const(rig.changed)) {
        EXPECT_EQ(signal.at(0).toModelIndex().row(), 0);
        // Each signal spans rows 0 to 2, which is the whole three-row list. It names only the time
        // label role, so the other roles do not have to be read again.
        EXPECT_EQ(signal.at(1).toModelIndex().row(), 2);
        EXPECT_EQ(signal.at(2).value<QList<int>>(),
                  QList<int>{NotificationListModel::TimeLabelRole})
            << "only the times changed";
    }
    EXPECT_EQ(rig.resets.count(), 0);

    rig.list.setLiveTimes(false);
    EXPECT_FALSE(rig.list.liveTimes()) << "no timer runs while the center is closed";
}

} // namespace
