#include "views/timeline/MessageListModel.h"

#include "StoreFixtures.h"
#include "state/ConversationStore.h"
#include "state/MessageStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::state::ConversationStore;
using parlino::state::MessageStore;
using parlino::test::channelMessage;
using parlino::test::channelMessages;
using parlino::views::MessageListModel;

namespace {

QStringList modelIds(const MessageListModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), MessageListModel::IdRole).toString());
    return ids;
}

// Every model notice, each as "kind first..last".
class ModelLog
{
public:
    explicit ModelLog(QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex&, int first, int last) {
                             m_entries.append(
                                 QStringLiteral("inserted %1..%2").arg(first).arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex&, int first, int last) {
                             m_entries.append(
                                 QStringLiteral("removed %1..%2").arg(first).arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             m_entries.append(
                                 QStringLiteral("changed %1..%2").arg(from.row()).arg(to.row()));
                         });
        QObject::connect(
            model, &QAbstractItemModel::rowsMoved, &m_context,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                m_entries.append(QStringLiteral("moved %1..%2 to %3").arg(first).arg(last).arg(to));
            });
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context,
                         [this] { m_entries.append(QStringLiteral("reset")); });
    }
    const QStringList& entries() const { return m_entries; }

private:
    QObject m_context;
    QStringList m_entries;
};

struct ModelCase
{
    const char* name;
    std::function<void(MessageStore&)> act;
    QStringList notices;
    QStringList idsAfter;
};

void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << c.name;
}

const ModelCase kCases[] = {
    {"NewMessageIsOneInsertedRow",
     [](auto& s) { s.appendMessage(channelMessage("m4", "c1")); },
     {"inserted 3..3"},
     {"m1", "m2", "m3", "m4"}},
    {"DuplicateMessageIsNoNotice",
     [](auto& s) { s.appendMessage(channelMessage("m2", "c1")); },
     {},
     {"m1", "m2", "m3"}},
    // m1 no longer opens its group: the older page's last message is its author's too.
    {"OlderPageIsOneInsertAtTheTop",
     [](auto& s) {
         s.prependMessages("c1", channelMessages({"m0a", "m0b", "m1"}), false, {});
     },
     {"inserted 0..1", "changed 2..2"},
     {"m0a", "m0b", "m1", "m2", "m3"}},
    {"EditIsOneChangedRow",
     [](auto& s) { s.updateMessage(channelMessage("m2", "c1", "u1", "edited")); },
     {"changed 1..1"},
     {"m1", "m2", "m3"}},
    {"ReactionIsOneChangedRow",
     [](auto& s) { s.setMessageReactions("c1", "m3", {service::ReactionSummary{"unicode"}}); },
     {"changed 2..2"},
     {"m1", "m2", "m3"}},
    {"DeleteIsOneRemovedRow",
     [](auto& s) { s.deleteMessage("c1", "m2"); },
     {"removed 1..1"},
     {"m1", "m3"}},
    {"AnotherChannelIsNoNotice",
     [](auto& s) {
         s.appendMessage(channelMessage("x1", "c2"));
         s.setMessages("c2", channelMessages({"x2"}, "c2"), false, {});
         s.deleteMessage("c2", "x2");
     },
     {},
     {"m1", "m2", "m3"}},
    {"NewPageResets",
     [](auto& s) { s.setMessages("c1", channelMessages({"n1"}), false, {}); },
     {"reset"},
     {"n1"}},
    {"ReloadOfTheSamePageIsNoNotice",
     [](auto& s) {
         s.setMessages("c1", channelMessages({"m1", "m2", "m3"}), true, "m1");
     },
     {},
     {"m1", "m2", "m3"}},
    {"StoreResetEmptiesTheModel", [](auto& s) { s.reset(); }, {"reset"}, {}},
    {"AuthorProfileChangesTheAuthorsRows",
     [](auto& s) {
         s.updateAuthorProfile("u1", {QString("New"), std::nullopt, std::nullopt});
     },
     {"changed 0..2"},
     {"m1", "m2", "m3"}},
};

class MessageListModelRows : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(MessageListModelRows, FollowsTheStoreRowByRow)
{
    const ModelCase& c = GetParam();
    MessageStore store;
    store.setMessages("c1", channelMessages({"m1", "m2", "m3"}), true, "m1");
    MessageListModel model;
    model.follow(&store, "c1");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelLog log(&model);
    c.act(store);
    EXPECT_EQ(log.entries(), c.notices);
    EXPECT_EQ(modelIds(model), c.idsAfter);
}

INSTANTIATE_TEST_SUITE_P(Actions, MessageListModelRows, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModelCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(MessageListModel, ExposesTheTimelineFields)
{
    MessageStore store;
    auto message = channelMessage("m1", "c1", "u7", "hello <@u2>");
    message.editedAt = "2024-05-01T10:05:00Z";
    message.replyTo = service::ReplyPreview{"u2", "Two", std::nullopt, "earlier", false};
    message.attachments = {service::Attachment{"a1", "photo.png", 2048, "image/png", true, "u"}};
    store.appendMessage(message);
    MessageListModel model;
    model.follow(&store, "c1");
    const QModelIndex row = model.index(0);
    const auto roles = model.roleNames();
    EXPECT_EQ(roles.value(MessageListModel::AuthorDisplayNameRole), "authorDisplayName");
    EXPECT_EQ(model.data(row, MessageListModel::ContentRole), "hello <@u2>");
    EXPECT_EQ(model.data(row, MessageListModel::EditedAtRole), "2024-05-01T10:05:00Z");
    EXPECT_FALSE(model.data(row, MessageListModel::PinnedAtRole).isValid());
    EXPECT_EQ(model.data(row, MessageListModel::ReplyToRole).toMap().value("authorDisplayName"),
              "Two");
    const QVariantList attachments = model.data(row, MessageListModel::AttachmentsRole).toList();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.at(0).toMap().value("fileName"), "photo.png");
    EXPECT_EQ(model.rowOfMessage("m1"), 0);
}

TEST(MessageListModel, FollowsConversationsAndReportsPagingAndLoading)
{
    ConversationStore store;
    MessageListModel model;
    model.follow(&store, "d1");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy loading(&model, &MessageListModel::loadingChanged);
    QSignalSpy paging(&model, &MessageListModel::pagingChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    store.setLoading("d1", true);
    store.setLoading("d2", true);
    service::ConversationMessage message;
    message.id = "m1";
    message.conversationId = "d1";
    store.appendMessage(message);
    store.prependMessages("d1", {}, true, "m1");

    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(model.hasMore());
    EXPECT_EQ(loading.count(), 1);
    EXPECT_EQ(paging.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(MessageListModel, SwitchingChannelsResetsOnceAndDropsTheOldChannel)
{
    MessageStore store;
    store.setMessages("c1", channelMessages({"m1", "m2"}), false, {});
    store.setMessages("c2", channelMessages({"x1"}, "c2"), false, {});
    MessageListModel model;
    model.follow(&store, "c1");
    ModelLog log(&model);
    model.follow(&store, "c2");
    store.appendMessage(channelMessage("m3", "c1"));
    EXPECT_EQ(log.entries(), QStringList({"reset"}));
    EXPECT_EQ(modelIds(model), QStringList({"x1"}));
}

TEST(MessageListModel, TenThousandAppendsNeverRebuildTheModel)
{
    MessageStore store;
    MessageListModel model;
    model.follow(&store, "c1");
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 10000; ++i)
        store.appendMessage(channelMessage(QStringLiteral("m%1").arg(i), "c1"));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 10000);
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.rowOfMessage("m9999"), 9999);
    store.deleteMessage("c1", "m0");
    EXPECT_EQ(model.rowOfMessage("m9999"), 9998);
}

} // namespace

namespace {

service::ChannelMessage at(const QString& id, const QString& author, const QString& time)
{
    auto message = channelMessage(id, "c1", author);
    message.createdAt = time;
    return message;
}

QList<bool> headers(const MessageListModel& model)
{
    QList<bool> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.data(model.index(row), MessageListModel::ShowsHeaderRole).toBool());
    return shown;
}

} // namespace

TEST(MessageListModel, GroupsOneAuthorsMessagesWithinFiveMinutes)
{
    MessageStore store;
    store.setMessages("c1",
                      {at("a", "u1", "2024-05-01T10:00:00.000Z"),
                       // Exactly five minutes later: still the same group.
                       at("b", "u1", "2024-05-01T10:05:00.000Z"),
                       // Five minutes and a millisecond: a new header.
                       at("c", "u1", "2024-05-01T10:10:00.001Z"),
                       at("d", "u2", "2024-05-01T10:10:01.000Z"),
                       at("e", "u1", "2024-05-01T10:10:02.000Z")},
                      false, {});
    MessageListModel model;
    model.follow(&store, "c1");
    EXPECT_EQ(headers(model), (QList<bool>{true, false, true, true, true}));
}

TEST(MessageListModel, TheRowBesideAnInsertOrRemovalIsToldWhenItsHeaderChanges)
{
    MessageStore store;
    store.setMessages("c1",
                      {at("b", "u1", "2024-05-01T10:01:00Z"), at("c", "u2", "2024-05-01T10:02:00Z"),
                       at("d", "u1", "2024-05-01T10:03:00Z")},
                      true, "b");
    MessageListModel model;
    model.follow(&store, "c1");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelLog log(&model);

    // An older message of the same author: "b" now continues its group.
    store.prependMessages("c1", {at("a", "u1", "2024-05-01T10:00:00Z")}, false, "a");
    EXPECT_EQ(log.entries(), (QStringList{"inserted 0..0", "changed 1..1"}));
    EXPECT_EQ(headers(model), (QList<bool>{true, false, true, true}));

    // Without "c" between them, "d" continues "b"'s group.
    store.deleteMessage("c1", "c");
    EXPECT_EQ(log.entries().mid(2), (QStringList{"removed 2..2", "changed 2..2"}));
    EXPECT_EQ(headers(model), (QList<bool>{true, false, false}));
}

TEST(MessageListModel, OwnMessagesAreNeverUnread)
{
    MessageStore store;
    store.setMessages(
        "c1", {at("a", "me", "2024-05-01T10:00:00Z"), at("b", "u2", "2024-05-01T10:01:00Z")}, false,
        {});
    MessageListModel model;
    model.follow(&store, "c1");
    model.setViewer("me");
    model.setUnreadRule([](const service::MessageFields&) { return true; });
    EXPECT_FALSE(model.data(model.index(0), MessageListModel::UnreadRole).toBool());
    EXPECT_TRUE(model.data(model.index(0), MessageListModel::IsOwnRole).toBool());
    EXPECT_TRUE(model.data(model.index(1), MessageListModel::UnreadRole).toBool());
}
