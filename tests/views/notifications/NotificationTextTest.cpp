// The texts of a notification center entry: the fallbacks from record fields to names the client
// knows to dictionary texts.

#include "views/notifications/NotificationText.h"

#include <gtest/gtest.h>

using parlino::i18n::Language;
using parlino::state::ClientNotification;
using namespace parlino::views;

namespace {

// Every optional text field is left empty, so each case sets only the fields it is testing.
ClientNotification record(const QString& type)
{
    ClientNotification n;
    n.id = QStringLiteral("n1");
    n.type = type;
    n.createdAt = QStringLiteral("2026-12-15T05:00:00Z");
    return n;
}

// Takes the record by value and returns the changed copy, so calls can be nested to set several
// fields. The member pointer lets one helper set any optional string field.
ClientNotification with(ClientNotification n, std::optional<QString> ClientNotification::*field,
                        const QString& value)
{
    n.*field = value;
    return n;
}

// Each lookup knows exactly one server, or one server and channel pair, and returns nullopt for
// anything else. This lets the cases test both a hit and a miss.
NameLookup knownNames()
{
    NameLookup names;
    names.serverName = [](const QString& id) -> std::optional<QString> {
        if (id == QLatin1String("s1"))
            return QStringLiteral("Parlino Lounge");
        return std::nullopt;
    };
    names.channelName = [](const QString& serverId,
                           const QString& channelId) -> std::optional<QString> {
        if (serverId == QLatin1String("s1") && channelId == QLatin1String("c1"))
            return QStringLiteral("general");
        return std::nullopt;
    };
    return names;
}

struct HeadlineCase
{
    const char* name;
    ClientNotification notification;
    Language language;
    QString headline;
};

// The cases set out the order: a non-blank title wins after trimming. Otherwise a text for the
// type is used, with the actor in it. A missing or blank actor falls back to a generic subject.
// Conversations use their name when they have one, and other types use the actor alone or a
// generic headline. The language chooses the dictionary used for these texts.
TEST(NotificationText, HeadlineFollowsTitleThenTypeThenDefaults)
{
    const auto ada = [](const QString& type) {
        return with(record(type), &ClientNotification::actorDisplayName, "Ada");
    };
    const HeadlineCase cases[] = {
        {"title wins over type", with(ada("channelTag"), &ClientNotification::title, "  Pinged  "),
         Language::En, "Pinged"},
        {"blank title is ignored", with(ada("reply"), &ClientNotification::title, "   "),
         Language::En, "Ada replied to your message"},
        {"mention", ada("channelTag"), Language::En, "Ada mentioned you"},
        {"reaction", ada("reaction"), Language::En, "Ada reacted to your message"},
        {"friend request without actor", record("friendRequest"), Language::En,
         "Someone sent you a friend request"},
        {"friend request with blank actor",
         with(record("friendRequest"), &ClientNotification::actorDisplayName, " "), Language::En,
         "Someone sent you a friend request"},
        {"friend accepted", ada("friendAccepted"), Language::En, "Ada accepted your request"},
        {"conversation by name",
         with(ada("conversation"), &ClientNotification::conversationName, "Weekend plans"),
         Language::En, "Weekend plans"},
        {"conversation without name", ada("conversation"), Language::En,
         "New conversation activity"},
        {"call without name", record("conversationVoicePing"), Language::En,
         "Voice conversation invite"},
        {"other type names the actor", ada("system"), Language::En, "Ada"},
        {"other type without actor", record("system"), Language::En, "New notification"},
        {"Turkish actor fallback", record("friendRequest"), Language::Tr,
         QString::fromUtf8("Birisi size arkadaşlık isteği gönderdi")},
    };
    for (const HeadlineCase& c : cases)
        EXPECT_EQ(notificationHeadline(c.notification, c.language), c.headline) << c.name;
}

TEST(NotificationText, KindLabelsAndIconsFollowTheType)
{
    const struct
    {
        const char* type;
        const char* label;
        const char* icon;
    } cases[] = {
        {"channelTag", "Mention", "at"},         {"reply", "Reply", "at"},
        {"reaction", "Reaction", "smile"},       {"friendRequest", "Friend", "at"},
        {"friendAccepted", "Friend", "at"},      {"conversation", "Conversation", "at"},
        {"conversationVoicePing", "Call", "at"}, {"system", "Notification", "at"},
    };
    for (const auto& c : cases) {
        // An empty NameLookup is enough here, since only the type decides the label and the icon.
        // Of these types, only the reaction gets a different icon.
        const NotificationTexts texts = notificationTexts(record(c.type), Language::En, {});
        EXPECT_EQ(texts.kindLabel, c.label) << c.type;
        EXPECT_EQ(texts.kindIcon, c.icon) << c.type;
    }
}

// The order is a trimmed preview, then a trimmed body, then a text for the type. A preview that is
// only blanks falls through to the body, as if it were absent.
TEST(NotificationText, PreviewPrefersPreviewThenBodyThenTheTypeText)
{
    auto tag = record("channelTag");
    EXPECT_EQ(notificationPreview(tag, Language::En),
              "Open the notification to see the latest chat details.");
    EXPECT_EQ(notificationPreview(record("reply"), Language::En),
              "Open the notification to see the details.");
    tag.body = QStringLiteral("  hello there ");
    EXPECT_EQ(notificationPreview(tag, Language::En), "hello there");
    tag.preview = QStringLiteral(" ");
    EXPECT_EQ(notificationPreview(tag, Language::En), "hello there");
    tag.preview = QStringLiteral("short");
    EXPECT_EQ(notificationPreview(tag, Language::En), "short");
}

// The context line takes a conversation name first. Otherwise it joins the place and "#channel"
// with a bullet, using record names or, failing those, the lookups. An unknown channel leaves only
// the place. A channel id without a server id, and an unknown server id, both end in the same
// fallback text.
TEST(NotificationText, PlaceAndChannelLabelsFallBackThroughKnownNames)
{
    const NameLookup names = knownNames();
    const struct
    {
        const char* name;
        ClientNotification notification;
        QString context;
    } cases[] = {
        {"conversation name wins over the server name",
         with(with(record("conversation"), &ClientNotification::conversationName, "Weekend plans"),
              &ClientNotification::serverName, "Parlino Lounge"),
         "Weekend plans"},
        {"server and channel names from the record",
         with(with(record("channelTag"), &ClientNotification::serverName, "Retro"),
              &ClientNotification::channelName, "chat"),
         "Retro • #chat"},
        {"names from the known servers and channels",
         with(with(record("channelTag"), &ClientNotification::serverId, "s1"),
              &ClientNotification::channelId, "c1"),
         "Parlino Lounge • #general"},
        {"a channel no longer known shows only the place",
         with(with(record("channelTag"), &ClientNotification::serverId, "s1"),
              &ClientNotification::channelId, "gone"),
         "Parlino Lounge"},
        {"a channel id without a server id gives no channel",
         with(record("reaction"), &ClientNotification::channelId, "c1"), "Bilinmeyen sunucu"},
        {"an unknown server", with(record("channelTag"), &ClientNotification::serverId, "s9"),
         "Bilinmeyen sunucu"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notificationTexts(c.notification, Language::En, names).contextLine, c.context)
            << c.name;
}

// The initial is the first character of the trimmed actor name, then of the server name, then of
// the channel name, with a fixed letter last. It is upper-cased, including letters outside ASCII.
// An emoji made of a surrogate pair is returned whole rather than as half a pair.
TEST(NotificationText, AvatarInitialIsOneWholeUpperCaseCharacter)
{
    const struct
    {
        const char* name;
        ClientNotification notification;
        QString initial;
    } cases[] = {
        {"actor", with(record("reply"), &ClientNotification::actorDisplayName, "  ada"), "A"},
        {"server when the actor is blank",
         with(with(record("reply"), &ClientNotification::actorDisplayName, " "),
              &ClientNotification::serverName, "retro"),
         "R"},
        {"channel after the server", with(record("reply"), &ClientNotification::channelName, "dev"),
         "D"},
        {"the product name last", record("system"), "P"},
        {"a letter outside ASCII",
         with(record("reply"), &ClientNotification::actorDisplayName, "çınar"), "Ç"},
        {"an emoji is kept whole",
         with(record("reply"), &ClientNotification::actorDisplayName, QString::fromUtf8("🎉 party")),
         QString::fromUtf8("🎉")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notificationAvatarInitial(c.notification), c.initial) << c.name;

    auto pictured = with(record("reply"), &ClientNotification::actorAvatarUrl, "https://a/b.png");
    // The avatar URL is passed through unchanged.
    EXPECT_EQ(notificationTexts(pictured, Language::En, {}).avatarUrl, "https://a/b.png");
}

} // namespace
