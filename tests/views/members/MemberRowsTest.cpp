// The member list's rows follow groupMembers, whatever changes in between, and tell the view of
// a presence change as the one row move it is.

#include "i18n/Dictionary.h"
#include "state/permissions/MemberGroups.h"
#include "views/members/MemberRowsModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::views::MemberRowsModel;

namespace {

service::Role role(const QString& id, int position, bool hoisted, const QString& color = {})
{
    service::Role r;
    r.id = id;
    r.name = "Role " + id;
    r.position = position;
    r.displaySeparately = hoisted;
    if (!color.isEmpty())
        r.colorHex = color;
    return r;
}

class MemberRowsTest : public ::testing::Test
{
protected:
    MemberRowsTest()
    {
        everyone.id = "everyone";
        everyone.name = "@everyone";
        everyone.isSystemDefault = true;
        everyone.displaySeparately = true;
        roles = {everyone, role("crew", 30, true, "#f59e0b"), role("guides", 20, true),
                 role("plain", 40, false, "#38bdf8"), role("twin", 20, true)};
        static const char* const statuses[] = {"online", "offline", "idle", "dnd", "", "away"};
        for (int i = 0; i < 400; ++i) {
            service::Member m;
            m.userId = QStringLiteral("u%1").arg(i, 4, 10, QLatin1Char('0'));
            // Repeated names, case and accents: ties fall back on the directory's order.
            m.displayName = QStringList{"Zoë", "zoe", "Ada", "ada 10", "ada 9", "Émile"}.at(i % 6) +
                            QString::number(i % 37);
            if (i % 7 == 0)
                m.nickname = QStringLiteral("Nick %1").arg(i % 13);
            m.status = statuses[i % 6];
            if (i % 5 == 0)
                m.roleIds << "crew";
            if (i % 4 == 0)
                m.roleIds << "guides";
            if (i % 9 == 0)
                m.roleIds << "plain"
                          << "twin";
            if (i % 11 == 0)
                m.roleIds << "unknown"
                          << "everyone";
            directory.append(m);
        }
        MemberRowsModel::Source source;
        source.directory = [this]() -> const QList<service::Member>& { return directory; };
        source.find = [this](const QString& userId) -> const service::Member* {
            for (const service::Member& m : directory) {
                if (m.userId == userId)
                    return &m;
            }
            return nullptr;
        };
        rows.setSource(source);
        rows.rebuild(roles, i18n::Language::En);
    }

    // What the reference grouping shows for the budget: titles, then members, cut in order.
    QStringList expected(int budget) const
    {
        QStringList keys;
        int left = budget;
        const auto groups = state::groupMembers(
            directory, roles, [](const QString& key) { return i18n::translate(key); },
            state::displayTextCompare(i18n::Language::En));
        for (const state::MemberGroup& group : groups) {
            if (left <= 0)
                break;
            keys << group.key;
            for (const service::Member& m : group.members) {
                if (left-- <= 0)
                    break;
                keys << m.userId;
            }
        }
        return keys;
    }

    void setStatus(const QString& userId, const QString& status)
    {
        for (service::Member& m : directory) {
            if (m.userId == userId)
                m.status = status;
        }
        rows.updateMember(userId);
    }

    service::Role everyone;
    QList<service::Role> roles;
    QList<service::Member> directory;
    MemberRowsModel rows;
};

TEST_F(MemberRowsTest, RowsMatchTheReferenceGroupingAtEveryBudget)
{
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int budget : {0, 1, 5, 120, 200, 399, 400, 500, 120, 0}) {
        SCOPED_TRACE(budget);
        rows.setBudget(budget);
        EXPECT_EQ(rows.rowKeys(), expected(budget));
    }
}

TEST_F(MemberRowsTest, AMemberWithTwoHoistedRolesIsListedOnceUnderTheHigherOne)
{
    rows.setBudget(400);
    const QStringList keys = rows.rowKeys();
    // u0000: crew (30) and guides (20), both hoisted, online.
    EXPECT_EQ(keys.count("u0000"), 1);
    const qsizetype crew = keys.indexOf("role:crew");
    const qsizetype guides = keys.indexOf("role:guides");
    ASSERT_GE(crew, 0);
    ASSERT_GT(guides, crew);
    const qsizetype at = keys.indexOf("u0000");
    EXPECT_GT(at, crew);
    EXPECT_LT(at, guides);
    // An offline member with a hoisted role is under Offline.
    EXPECT_GT(keys.indexOf("u0085"), keys.indexOf("offline"));
    // Two hoisted roles at the same position order by name; the default role never groups.
    EXPECT_GT(keys.indexOf("role:twin"), guides);
    EXPECT_EQ(keys.indexOf("role:everyone"), -1);
    EXPECT_EQ(keys.indexOf("role:plain"), -1);
}

TEST_F(MemberRowsTest, APresenceChangeIsOneRowMoveAndTheRowsStayInOrder)
{
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.setBudget(400);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);

    // u0002 "Ada2" is online without a role: going idle keeps its place, going offline moves it.
    setStatus("u0002", "idle");
    EXPECT_EQ(moved.count(), 0);
    setStatus("u0002", "offline");
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
    EXPECT_EQ(rows.rowKeys(), expected(400));

    // Many changes at random, some at the budget's edge, some emptying or filling a group.
    rows.setBudget(150);
    QRandomGenerator random(7);
    static const char* const statuses[] = {"online", "offline", "idle", "dnd"};
    for (int step = 0; step < 300; ++step) {
        const QString userId = directory.at(int(random.bounded(400))).userId;
        setStatus(userId, statuses[random.bounded(4)]);
        ASSERT_EQ(rows.rowKeys(), expected(150)) << "step " << step;
    }
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(MemberRowsTest, RoleNameAndAppendedMembersFindTheirPlace)
{
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.setBudget(250);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    directory[3].roleIds = {"crew"};
    rows.updateMember(directory[3].userId);
    directory[10].nickname = QStringLiteral("aaa first");
    rows.updateMember(directory[10].userId);
    EXPECT_EQ(rows.rowKeys(), expected(250));

    // A page arrives: its members go where they belong, the budget stays.
    const qsizetype first = directory.size();
    for (int i = 0; i < 120; ++i) {
        service::Member m;
        m.userId = QStringLiteral("p%1").arg(i);
        m.displayName = QStringLiteral("Paged %1").arg(119 - i);
        m.status = i % 2 ? "online" : "offline";
        if (i % 10 == 0)
            m.roleIds << "guides";
        directory.append(m);
    }
    rows.appendFrom(first);
    EXPECT_EQ(rows.memberCount(), 520);
    EXPECT_EQ(rows.renderedMembers(), 250);
    EXPECT_EQ(rows.rowKeys(), expected(250));
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(MemberRowsTest, ARebuildOrdersRenamedShiftedMembersAndAnotherLanguageAfresh)
{
    rows.setBudget(400);
    // Renamed in place, and the rows after the first shifted by one: the same row now holds
    // another name.
    directory[5].nickname = QStringLiteral("aaa renamed");
    directory[6].displayName = QStringLiteral("Zzz last");
    directory[6].nickname.reset();
    directory.removeFirst();
    rows.rebuild(roles, i18n::Language::En);
    rows.setBudget(399);
    EXPECT_EQ(rows.rowKeys(), expected(399));

    // Keys made in another language are not kept when the first comes back.
    rows.rebuild(roles, i18n::Language::Tr);
    rows.rebuild(roles, i18n::Language::En);
    EXPECT_EQ(rows.rowKeys(), expected(399));
}

TEST_F(MemberRowsTest, TitlesCarryTheirSizeOnlyWhenAsked)
{
    rows.setBudget(400);
    const QModelIndex online = rows.index(int(rows.rowKeys().indexOf("online")));
    EXPECT_EQ(rows.data(online, MemberRowsModel::TitleRole).toString(), "Online");
    rows.setShowCounts(true);
    const auto groups = state::groupMembers(
        directory, roles, [](const QString& key) { return i18n::translate(key); },
        state::displayTextCompare(i18n::Language::En));
    qsizetype onlineSize = 0;
    for (const auto& group : groups) {
        if (group.key == "online")
            onlineSize = group.members.size();
    }
    EXPECT_EQ(rows.data(online, MemberRowsModel::TitleRole).toString(),
              QStringLiteral("Online — %1").arg(onlineSize));
}

} // namespace
