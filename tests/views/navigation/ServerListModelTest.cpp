#include "views/navigation/ServerListModel.h"

#include "StoreFixtures.h"
#include "state/ServerStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::state::ServerStore;
using parlino::test::channel;
using parlino::test::server;
using parlino::views::ServerListModel;

namespace {

QList<service::Server> serversNamed(const QStringList& ids)
{
    QList<service::Server> list;
    for (const QString& id : ids)
        list.append(server(id));
    return list;
}

QStringList rows(const QAbstractItemModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row, 0), role).toString());
    return values;
}

struct ListCase
{
    const char* name;
    QStringList before;
    QStringList after;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

const ListCase kTransitions[] = {
    {"Append", {"a", "b"}, {"a", "b", "c"}},
    {"InsertInTheMiddle", {"a", "c"}, {"a", "b", "c"}},
    {"RemoveRuns", {"a", "b", "c", "d", "e"}, {"a", "e"}},
    {"RemoveAll", {"a", "b"}, {}},
    {"FromEmpty", {}, {"a", "b"}},
    {"Reverse", {"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
    {"MixedMoveInsertRemove", {"a", "b", "c", "d"}, {"c", "x", "a", "d"}},
};

class ServerListTransitions : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ServerListTransitions, ReachTheNewListByRowsWithoutReset)
{
    const ListCase& c = GetParam();
    ServerStore store;
    store.setServers(serversNamed(c.before));
    ServerListModel model;
    model.follow(&store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    store.setServers(serversNamed(c.after));
    EXPECT_EQ(rows(model, ServerListModel::IdRole), c.after);
    EXPECT_EQ(reset.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, ServerListTransitions, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<ListCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ServerListModel, RenameIsOneChangedRowAndAddIsOneInsert)
{
    ServerStore store;
    store.setServers(serversNamed({"a", "b", "c"}));
    ServerListModel model;
    model.follow(&store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    store.updateServer(server("b", "Renamed"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), ServerListModel::NameRole), "Renamed");

    store.addServer(server("d"));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
}

TEST(ServerListModel, ActiveServerMarksTwoRows)
{
    ServerStore store;
    store.setServers(serversNamed({"a", "b"}));
    store.setActiveServer(QString("a"));
    ServerListModel model;
    model.follow(&store);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    store.setActiveServer(QString("b"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(rows(model, ServerListModel::IsActiveRole), QStringList({"false", "true"}));
}

TEST(ServerListModel, RepeatedIdsFallBackToAReset)
{
    ServerStore store;
    ServerListModel model;
    model.follow(&store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    store.setServers(serversNamed({"a", "a", "b"}));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rows(model, ServerListModel::IdRole), QStringList({"a", "a", "b"}));
}

} // namespace
