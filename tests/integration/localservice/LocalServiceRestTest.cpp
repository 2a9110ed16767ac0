/*
 * Tests the local service's REST API over real HTTP. The fixture creates a service with one-hour
 * access tokens, plugs a RecordingRealtime into its core to capture pushed events, listens on a
 * free port, loads the demo seed and points a ServiceClient at that port. Helpers log seeded users
 * in to get bearer tokens and find ids by scanning the in-process store. Each test can therefore
 * check both the HTTP answer and the stored state. Time-based rules such as token expiry, member
 * timeouts and download links are exercised by advancing the core's clock instead of waiting.
 */
#include "ServiceClient.h"
#include "control/ControlServer.h"
#include "core/Crypto.h"
#include "rest/DemoSeed.h"

#include <gtest/gtest.h>

using namespace parlino::test;
using ls::Store;

namespace {

class LocalServiceRestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // AccessTokenExpiresAndRefreshTokensRotate checks this one-hour lifetime as exp minus iat,
        // and advancing the clock by 3601 seconds goes past it.
        ls::ServiceOptions options;
        options.tokenLifetimeSeconds = 3600;
        service = std::make_unique<ls::LocalService>(options);
        // The recorder is attached before listening, so every event of the test is counted. The
        // client is built last because port() is only known once listen(0) has bound a free port.
        service->core().setRealtime(&realtime);
        ASSERT_TRUE(service->listen(0));
        ASSERT_TRUE(service->seed("demo"));
        client = std::make_unique<ServiceClient>(service->port());
    }

    ls::Core& core() { return service->core(); }

    // Linear scan of the stored users; an unknown username gives an empty id.
    QString idOf(const QString& username) const
    {
        for (const QJsonObject& u : service->core().store.users) {
            if (u.value("username").toString() == username)
                return u.value("id").toString();
        }
        return {};
    }

    QString serverId(const QString& name) const
    {
        for (const QJsonObject& s : service->core().store.servers) {
            if (s.value("name").toString() == name)
                return s.value("id").toString();
        }
        return {};
    }

    // Matches both the server's name and the channel's name, so a channel with the same name in
    // another server is not picked. serverId is looked up again for each channel row.
    QString channelId(const QString& server, const QString& name) const
    {
        for (const QJsonObject& c : service->core().store.channels) {
            if (c.value("serverId").toString() == serverId(server) &&
                c.value("name").toString() == name)
                return c.value("id").toString();
        }
        return {};
    }

    // The demo account's password is used for whichever seeded user logs in. The status check is
    // an EXPECT, so on failure the caller still gets the body and fails at its own checks.
    QJsonObject login(const QString& username)
    {
        const HttpResult result =
            client->json("POST", "/api/auth/login",
                         {{"identifier", username}, {"password", service->demoAccount().password}});
        EXPECT_EQ(result.status, 200) << result.raw.toStdString();
        return result.object();
    }

    // Each call performs a new login and so returns the access token of a new session.
    QString token(const QString& username)
    {
        return login(username).value("accessToken").toString();
    }

    // Posts as the user through a new login and returns the raw result, so callers can check both
    // status and body.
    HttpResult post(const QString& username, const QString& channel, const QString& content)
    {
        return client->json("POST", "/api/channels/" + channel + "/messages",
                            {{"content", content}}, token(username));
    }

    RecordingRealtime realtime;
    std::unique_ptr<ls::LocalService> service;
    std::unique_ptr<ServiceClient> client;
};

TEST_F(LocalServiceRestTest, PinNeedsManageMessages)
{
    const QString general = channelId("Parlino Lounge", "general");
    // grace can post in general but lacks ManageMessages, so the pin below is refused and the
    // error metadata names the missing permission.
    const HttpResult sent = post("grace", general, "pin me");
    ASSERT_EQ(sent.status, 201);
    const QString path =
        "/api/channels/" + general + "/messages/" + sent.object().value("id").toString() + "/pin";

    const HttpResult denied = client->send("PUT", path, {}, token("grace"));
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.code(), "messages.operation_forbidden");
    EXPECT_EQ(denied.object().value("metadata").toObject().value("permission").toString(),
              "ManageMessages");

    // linus succeeds, and the answer carries a non-empty pinnedAt.
    const HttpResult pinned = client->send("PUT", path, {}, token("linus"));
    EXPECT_EQ(pinned.status, 200);
    EXPECT_FALSE(pinned.object().value("pinnedAt").toString().isEmpty());
    // The pin list is read with grace's token, so listing pins needs no ManageMessages. The seed's
    // three pins plus this one make four entries.
    const HttpResult pins = client->get("/api/channels/" + general + "/pins", token("grace"));
    QStringList pinnedTexts;
    for (const QJsonValue& pin : pins.array())
        pinnedTexts << pin.toObject().value("content").toString();
    // The demo seed pins three messages of #general itself.
    EXPECT_EQ(pinnedTexts.size(), 4);
    EXPECT_TRUE(pinnedTexts.contains("pin me"));
}

TEST_F(LocalServiceRestTest, RemovingOneUsersReactionNeedsManageReactionsUnlessItIsOnesOwn)
{
    const QString general = channelId("Parlino Lounge", "general");
    const HttpResult sent = post("grace", general, "react to me");
    ASSERT_EQ(sent.status, 201);
    const QString base =
        "/api/channels/" + general + "/messages/" + sent.object().value("id").toString();
    // The same emoji object names the reaction when adding it through reactions/me and when
    // removing it for a given user, where it travels in the DELETE body.
    const QJsonObject thumbs{{"unicodeEmoji", "👍"}};
    for (const char* who : {"grace", "linus"})
        ASSERT_EQ(client->json("PUT", base + "/reactions/me", thumbs, token(who)).status, 200);

    const HttpResult denied =
        client->json("DELETE", base + "/reactions/users/" + idOf("linus"), thumbs, token("grace"));
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.object().value("metadata").toObject().value("permission").toString(),
              "ManageReactions");

    // Removing by one's own user id needs no permission. Afterwards one thumbs entry remains:
    // linus's, with a count of 1. reactedByCurrentUser is false because grace's reaction was the
    // one removed.
    const HttpResult own =
        client->json("DELETE", base + "/reactions/users/" + idOf("grace"), thumbs, token("grace"));
    ASSERT_EQ(own.status, 200) << own.raw.toStdString();
    const QJsonArray left = own.object().value("reactions").toArray();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].toObject().value("count").toInt(), 1);
    EXPECT_FALSE(left[0].toObject().value("reactedByCurrentUser").toBool());
}

TEST_F(LocalServiceRestTest, BannedUserCannotRejoinByInvite)
{
    const QString lounge = serverId("Parlino Lounge");
    const QString owner = token("demo");
    // The owner creates a time-limited invite before the ban, so the same code can be tried both
    // while banned and after the unban.
    const HttpResult invite = client->json("POST", "/api/servers/" + lounge + "/invites",
                                           {{"expiresInHours", 24}, {"isUnlimited", false}}, owner);
    ASSERT_EQ(invite.status, 201);
    const QString code = invite.object().value("code").toString();

    const HttpResult banned =
        client->json("PUT", "/api/servers/" + lounge + "/members/" + idOf("grace") + "/ban",
                     {{"reason", "spam"}, {"isActive", true}}, owner);
    ASSERT_EQ(banned.status, 204) << banned.raw.toStdString();
    // The ban is pushed once to grace's per-user realtime target, named user: followed by the user
    // id.
    EXPECT_EQ(realtime.count("user:" + idOf("grace"), "ServerBanStateChanged"), 1);

    const QString grace = token("grace");
    const HttpResult servers = client->get("/api/servers", grace);
    // A banned user no longer sees the server in their server list.
    for (const QJsonValue& s : servers.array())
        EXPECT_NE(s.toObject().value("id").toString(), lounge);
    const HttpResult rejoin = client->send("POST", "/api/invites/" + code + "/join", {}, grace);
    EXPECT_EQ(rejoin.status, 403);
    EXPECT_EQ(rejoin.code(), "invites.server_banned");
    // The refused join did not spend a use. The check reads the first stored invite, taken here to
    // be the one just created.
    EXPECT_EQ(core().store.invites.first().value("useCount").toInt(), 0);

    ASSERT_EQ(client
                  ->send("DELETE", "/api/servers/" + lounge + "/members/" + idOf("grace") + "/ban",
                         {}, owner)
                  .status,
              204);
    // After the unban the same code works again. A second join is refused with 409 because grace
    // is a member once more.
    EXPECT_EQ(client->send("POST", "/api/invites/" + code + "/join", {}, grace).status, 200);
    const HttpResult again = client->send("POST", "/api/invites/" + code + "/join", {}, grace);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.code(), "invites.already_member");
}

TEST_F(LocalServiceRestTest, TimedOutMemberCannotPostUntilTheTimeoutEnds)
{
    const QString lounge = serverId("Parlino Lounge");
    const QString general = channelId("Parlino Lounge", "general");
    const QString moderator = token("linus");
    // linus acts as the moderator; the timeout path targets grace in the lounge.
    const QString timeoutPath = "/api/servers/" + lounge + "/members/" + idOf("grace") + "/timeout";

    // The moderator ranks below the admin and cannot time them out.
    const HttpResult upward = client->json(
        "PUT", "/api/servers/" + lounge + "/members/" + idOf("ada") + "/timeout",
        {{"durationMinutes", 10}, {"untilUtc", QJsonValue()}, {"reason", QJsonValue()}}, moderator);
    EXPECT_EQ(upward.status, 403);

    // Giving both a duration and an absolute end is rejected. The accepted call below sends
    // untilUtc as null next to the duration.
    const HttpResult invalid =
        client->json("PUT", timeoutPath,
                     {{"durationMinutes", 10}, {"untilUtc", "2030-01-01T00:00:00Z"}}, moderator);
    EXPECT_EQ(invalid.code(), "moderation.timeout_duration_invalid");

    ASSERT_EQ(client
                  ->json("PUT", timeoutPath,
                         {{"durationMinutes", 10}, {"untilUtc", QJsonValue()}, {"reason", "calm"}},
                         moderator)
                  .status,
              204);
    // A token issued during the timeout is refused when posting, with messages.send_blocked rather
    // than a permission name.
    const QString grace = token("grace");
    const HttpResult blocked = client->json("POST", "/api/channels/" + general + "/messages",
                                            {{"content", "hello?"}}, grace);
    EXPECT_EQ(blocked.status, 403);
    EXPECT_EQ(blocked.code(), "messages.send_blocked");

    // The timeout lasted 10 minutes, which is 600 seconds. Moving the clock 660 seconds carries it
    // past the end, so the same token may post again.
    core().clock.advance(11 * 60);
    const HttpResult after = client->json("POST", "/api/channels/" + general + "/messages",
                                          {{"content", "back"}}, grace);
    EXPECT_EQ(after.status, 201);
}

TEST_F(LocalServiceRestTest, AccessTokenExpiresAndRefreshTokensRotate)
{
    const QJsonObject session = login("demo");
    const QString access = session.value("accessToken").toString();
    const QString refresh = session.value("refreshToken").toString();
    // verifyJwt checks the access token against the core's signer and yields its claims. exp minus
    // iat must equal the fixture's 3600-second lifetime.
    const auto claims = core().signer().verifyJwt(access);
    ASSERT_TRUE(claims.has_value());
    EXPECT_EQ(claims->value("exp").toInteger() - claims->value("iat").toInteger(), 3600);

    EXPECT_EQ(client->get("/api/servers", access).status, 200);
    // One second past the lifetime the access token is refused, while the refresh token from the
    // same login still works below.
    core().clock.advance(3601);
    const HttpResult expired = client->get("/api/servers", access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.code(), "auth.authentication_required");

    const HttpResult renewed = client->json("POST", "/api/auth/refresh", {{"token", refresh}});
    ASSERT_EQ(renewed.status, 200);
    // Refreshing returns a different refresh token, along with a new access token for the same
    // user.
    const QString next = renewed.object().value("refreshToken").toString();
    EXPECT_NE(next, refresh);
    EXPECT_EQ(renewed.object().value("user").toObject().value("username").toString(), "demo");
    EXPECT_EQ(client->get("/api/servers", renewed.object().value("accessToken").toString()).status,
              200);

    // The used token is dead, and showing it again ends its successors too.
    const HttpResult reused = client->json("POST", "/api/auth/refresh", {{"token", refresh}});
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(reused.code(), "auth.refresh_token_invalid");
    EXPECT_EQ(client->json("POST", "/api/auth/refresh", {{"token", next}}).status, 401);

    // Keeps the header and payload up to the last dot and replaces the signature segment, so only
    // the signature check can reject this token.
    const QString forged = access.left(access.lastIndexOf('.') + 1) + "AAAA";
    EXPECT_EQ(client->get("/api/servers", forged).status, 401);
}

TEST_F(LocalServiceRestTest, ExpireTokensControlInvalidatesIssuedTokens)
{
    const QString access = token("demo");
    // expireAccessTokens invalidates the tokens issued so far but not later logins: a token from a
    // new login is accepted right after.
    core().expireAccessTokens();
    EXPECT_EQ(client->get("/api/servers", access).status, 401);
    EXPECT_EQ(client->get("/api/servers", token("demo")).status, 200);
}

TEST_F(LocalServiceRestTest, PlatformWideRestrictionAnswers403)
{
    const QString access = token("grace");
    // The flag is written straight into the stored user, with no API call. The already issued
    // token being refused shows the check runs on each request.
    core().store.users[idOf("grace")].insert("platformBanned", true);

    // Both requests are sent while the list is built, left to right: first the existing token is
    // refused, then a new login is refused. Each answer carries the platform-ban code and message.
    for (const HttpResult& result :
         {client->get("/api/servers", access),
          client->json("POST", "/api/auth/login",
                       {{"identifier", "grace"}, {"password", service->demoAccount().password}})}) {
        EXPECT_EQ(result.status, 403);
        EXPECT_EQ(result.code(), "auth.platform_banned");
        EXPECT_TRUE(result.object().value("message").toString().contains("platform-wide"));
    }
}

TEST_F(LocalServiceRestTest, UploadsCheckSizeFieldsAndSignature)
{
    const QString general = channelId("Parlino Lounge", "general");
    const QString ada = token("ada");
    const QString sessionPath = "/api/channels/" + general + "/messages/attachments/upload-session";
    const QByteArray data = "0123456789";

    const HttpResult tooBig = client->json("POST", sessionPath,
                                           {{"fileName", "big.bin"},
                                            {"contentType", "application/octet-stream"},
                                            {"size", double(25LL * 1024 * 1024 + 1)}},
                                           ada);
    EXPECT_EQ(tooBig.status, 413);

    const HttpResult session =
        client->json("POST", sessionPath,
                     {{"fileName", "ten.txt"}, {"contentType", "text/plain"}, {"size", 10}}, ada);
    ASSERT_EQ(session.status, 200) << session.raw.toStdString();
    // The session answer gives the URL to upload to, the form fields to send with the file and the
    // object key a message will name. The fields include the signature, key and Content-Type
    // altered below.
    const QString url = session.object().value("uploadUrl").toString();
    const QJsonObject fields = session.object().value("fields").toObject();
    const QString key = session.object().value("objectKey").toString();

    QJsonObject tampered = fields;
    // Each altered copy changes one thing: a well-formed but wrong signature, the key field
    // removed, or a content type other than the one declared.
    tampered["signature"] = QString(ls::crypto::base64Url(QByteArray(32, 'x')));
    QJsonObject missing = fields;
    missing.remove("key");
    QJsonObject otherType = fields;
    otherType["Content-Type"] = "image/png";
    struct Case
    {
        const char* name;
        QJsonObject fields;
        QByteArray data;
        int status;
    };
    // Eleven bytes against a declared size of ten gives 413, while the altered fields give 403 or
    // 400. After each refusal the object key must still be absent from the store.
    const Case cases[] = {{"one byte over", fields, data + "x", 413},
                          {"bad signature", tampered, data, 403},
                          {"missing key", missing, data, 400},
                          {"other content type", otherType, data, 403}};
    for (const Case& c : cases) {
        EXPECT_EQ(client->upload(url, c.fields, c.data).status, c.status) << c.name;
        EXPECT_FALSE(core().store.objects.contains(key)) << c.name;
    }
    // An attachment that was never stored cannot be sent.
    const HttpResult early = client->json(
        "POST", "/api/channels/" + general + "/messages",
        {{"content", "x"},
         {"attachments", QJsonArray{QJsonObject{{"objectKey", key}, {"fileName", "ten.txt"}}}}},
        ada);
    EXPECT_EQ(early.code(), "messages.attachment_upload_invalid");

    // The untouched fields with exactly ten bytes are accepted. After that, a message with empty
    // content may carry the attachment.
    ASSERT_EQ(client->upload(url, fields, data).status, 204);
    const HttpResult sent = client->json(
        "POST", "/api/channels/" + general + "/messages",
        {{"content", ""},
         {"replyToMessageId", QJsonValue()},
         {"attachments", QJsonArray{QJsonObject{{"objectKey", key}, {"fileName", "ten.txt"}}}}},
        ada);
    ASSERT_EQ(sent.status, 201) << sent.raw.toStdString();
    const QJsonObject attachment = sent.object().value("attachments").toArray().at(0).toObject();
    EXPECT_EQ(attachment.value("sizeBytes").toInt(), 10);
    // The access URL is requested as grace, another member of the channel, and the download that
    // follows carries no token at all.
    const HttpResult access = client->get(
        "/api/channels/" + general + "/messages/" + sent.object().value("id").toString() +
            "/attachments/" + attachment.value("id").toString() + "/access-url",
        token("grace"));
    ASSERT_EQ(access.status, 200);
    const HttpResult download = client->get(access.object().value("url").toString());
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.raw, data);
    // After the clock advances 301 seconds, the same download URL answers 403, so the link expires
    // within that time.
    core().clock.advance(301);
    EXPECT_EQ(client->get(access.object().value("url").toString()).status, 403);

    // Six attachments are refused for their count, even though keys k0 to k5 were never uploaded.
    QJsonArray six;
    for (int i = 0; i < 6; ++i)
        six.append(QJsonObject{{"objectKey", QString("k%1").arg(i)}, {"fileName", "f"}});
    const HttpResult tooMany =
        client->json("POST", "/api/channels/" + general + "/messages",
                     {{"content", "six"}, {"attachments", six}}, token("ada"));
    EXPECT_EQ(tooMany.status, 400);
    EXPECT_EQ(tooMany.code(), "messages.attachment_limit_exceeded");
}

TEST_F(LocalServiceRestTest, BadInputGetsA4xxWithCodeAndChangesNothing)
{
    const QString lounge = serverId("Parlino Lounge");
    const QString general = channelId("Parlino Lounge", "general");
    const QString owner = token("demo");
    // Takes a snapshot of the whole store. After every case has run, the store must still equal
    // it, so no rejected request may leave a partial change behind.
    const QJsonObject before = core().store.toJson();
    struct Case
    {
        const char* name;
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
        QString code;
    };
    // Every case is sent as the demo account. The size cases test limits from one side: a
    // 101-character name and a body over 2 MiB are refused. A 1001-character search query fails,
    // while the check after the loop accepts 1000.
    const Case cases[] = {
        {"malformed json", "POST", "/api/servers", "{\"name\": ", 400, "request.body_invalid"},
        {"array body", "POST", "/api/servers", "[1,2]", 400, "request.body_invalid"},
        {"name of wrong type", "POST", "/api/servers", R"({"name": 5})", 400,
         "moderation.server_name_required"},
        {"blank name", "PATCH", "/api/servers/" + lounge, R"({"name": "   "})", 400,
         "moderation.server_name_required"},
        {"name too long", "PATCH", "/api/servers/" + lounge,
         QByteArray(R"({"name": ")") + QByteArray(101, 'n') + "\"}", 400, "request.field_invalid"},
        {"content of wrong type", "POST", "/api/channels/" + general + "/messages",
         R"({"content": {"a": 1}})", 400, "messages.content_invalid"},
        {"empty message", "POST", "/api/channels/" + general + "/messages", R"({"content": " "})",
         400, "messages.content_required"},
        {"unknown channel", "POST", "/api/channels/nope/messages", R"({"content": "x"})", 404,
         "channels.not_found"},
        {"unknown server",
         "GET",
         "/api/servers/nope/members",
         {},
         404,
         "moderation.server_not_found"},
        {"unknown message",
         "PUT",
         "/api/channels/" + general + "/messages/nope/pin",
         {},
         404,
         "messages.message_not_found"},
        {"unknown reply target", "POST", "/api/channels/" + general + "/messages",
         R"({"content": "x", "replyToMessageId": "nope"})", 404, "messages.reply_target_not_found"},
        {"roles of wrong type", "PUT",
         "/api/servers/" + lounge + "/members/" + idOf("grace") + "/roles",
         R"({"roleIds": "admin"})", 400, "request.field_invalid"},
        {"unknown role", "PUT", "/api/servers/" + lounge + "/members/" + idOf("grace") + "/roles",
         R"({"roleIds": ["nope"]})", 400, "request.field_invalid"},
        {"bad cursor",
         "GET",
         "/api/servers/" + lounge + "/members/directory?cursor=%%%",
         {},
         400,
         "moderation.member_list_cursor_invalid"},
        {"bad limit",
         "GET",
         "/api/channels/" + general + "/messages?limit=abc",
         {},
         400,
         "request.field_invalid"},
        {"oversized body", "POST", "/api/servers",
         QByteArray(R"({"name": ")") + QByteArray(2 * 1024 * 1024, 'a') + "\"}", 413,
         "request.too_large"},
        {"search query over 1000 characters",
         "GET",
         "/api/channels/" + general + "/messages/search?q=" + QString(1001, 'q'),
         {},
         400,
         "messages.request_invalid"},
        {"search query of 100,000 encoded characters",
         "GET",
         "/api/channels/" + general + "/messages/search?q=" + QString("%E2%80%8F").repeated(11000),
         {},
         400,
         "messages.request_invalid"},
        {"search query too short",
         "GET",
         "/api/channels/" + general + "/messages/search?q=%20a%20",
         {},
         400,
         "messages.search_query_too_short"},
        {"unknown operation", "GET", "/api/nothing/here", {}, 404, "request.not_found"},
        {"wrong method", "PATCH", "/api/servers", "{}", 405, "request.method_not_allowed"},
        {"unknown invite", "POST", "/api/invites/zzzzzzzz/join", {}, 404, "invites.not_found"},
        {"bad layout entry", "PUT", "/api/servers/" + lounge + "/channels/layout",
         R"({"channels": [{"id": "nope", "position": 1}]})", 404, "channels.not_found"},
    };
    for (const Case& c : cases) {
        const HttpResult result = client->send(c.method, c.path, c.body, owner);
        // The response is cut to 200 characters so that a long error body does not flood the
        // failure message.
        EXPECT_EQ(result.status, c.status) << c.name << " " << result.raw.left(200).toStdString();
        EXPECT_EQ(result.code(), c.code) << c.name;
    }
    EXPECT_EQ(core().store.toJson(), before);
    // After all the refusals the service still serves ordinary requests.
    EXPECT_EQ(client->get("/api/servers", owner).status, 200);
    EXPECT_EQ(
        client->get("/api/channels/" + general + "/messages/search?q=" + QString(1000, 'q'), owner)
            .status,
        200)
        << "1000 characters are still a search";
}

TEST_F(LocalServiceRestTest, MentionsRaiseNotificationsAndReadStatesCount)
{
    const QString lounge = serverId("Parlino Lounge");
    const QString general = channelId("Parlino Lounge", "general");
    const QString grace = token("grace");
    // Returns grace's read state for general from the server-wide list, or an empty object if
    // general is not in it.
    auto unread = [&] {
        for (const QJsonValue& s :
             client->get("/api/servers/" + lounge + "/read-states", grace).array()) {
            if (s.toObject().value("channelId").toString() == general)
                return s.toObject();
        }
        return QJsonObject();
    };
    const HttpResult last = post("grace", general, "catching up");
    // Marking grace's own newest message as read starts the test from zero unread, whatever the
    // seed left behind.
    ASSERT_EQ(client
                  ->json("PUT", "/api/channels/" + general + "/read-state",
                         {{"lastReadMessageId", last.object().value("id")}}, grace)
                  .object()
                  .value("unreadCount")
                  .toInt(),
              0);
    // Notifications are checked against this baseline, so the count held before the mention does
    // not matter.
    const int notificationsBefore =
        client->get("/api/notifications/unread-count", grace).object().value("unreadCount").toInt();

    // The <@userId> form in the content is what marks grace as mentioned.
    const HttpResult mention = post("ada", general, "Look <@" + idOf("grace") + ">");
    ASSERT_EQ(mention.status, 201);
    // One new message arrives after the mark, so unreadCount is 1 and firstUnreadMessageId points
    // at the mention.
    EXPECT_EQ(unread().value("unreadCount").toInt(), 1);
    EXPECT_EQ(unread().value("firstUnreadMessageId").toString(),
              mention.object().value("id").toString());
    EXPECT_EQ(
        client->get("/api/notifications/unread-count", grace).object().value("unreadCount").toInt(),
        notificationsBefore + 1);
    // at(0) is taken as the newest notification, so the list is expected newest first.
    const QJsonObject newest = client->get("/api/notifications", grace).array().at(0).toObject();
    EXPECT_EQ(newest.value("type").toString(), "user_tagged");
    EXPECT_EQ(newest.value("channelId").toString(), general);
    EXPECT_GE(realtime.count("user:" + idOf("grace"), "NewMessage"), 1);
    EXPECT_GE(realtime.count("user:" + idOf("grace"), "NotificationCreated"), 1);

    // An older mark arriving late does not move the reading position back.
    client->json("PUT", "/api/channels/" + general + "/read-state",
                 {{"lastReadMessageId", mention.object().value("id")}}, grace);
    // Sending the older message id after the mention leaves lastReadMessageId on the mention and
    // unreadCount at 0.
    const HttpResult stale =
        client->json("PUT", "/api/channels/" + general + "/read-state",
                     {{"lastReadMessageId", last.object().value("id")}}, grace);
    EXPECT_EQ(stale.object().value("lastReadMessageId").toString(),
              mention.object().value("id").toString());
    EXPECT_EQ(stale.object().value("unreadCount").toInt(), 0);

    // Marking notifications read for general clears its tag count, leaving no channel in
    // channelTagCounts.
    const HttpResult marked =
        client->json("POST", "/api/notifications/read", {{"channelId", general}}, grace);
    EXPECT_EQ(marked.status, 200);
    EXPECT_EQ(client->get("/api/notifications/channel-tag-counts", grace)
                  .object()
                  .value("channelTagCounts")
                  .toArray()
                  .size(),
              0);
}

TEST_F(LocalServiceRestTest, MessagePagesWalkBackwardsWithTheCursor)
{
    const QString random = channelId("Parlino Lounge", "random");
    const QString ada = token("ada");
    // Five new messages on top of the single seeded message in random make six in all, walked two
    // at a time.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(client
                      ->json("POST", "/api/channels/" + random + "/messages",
                             {{"content", QString("m%1").arg(i)}}, ada)
                      .status,
                  201);
    QStringList seen;
    QString before;
    bool more = true;
    while (more) {
        const HttpResult page = client->get("/api/channels/" + random + "/messages?limit=2" +
                                                (before.isEmpty() ? "" : "&before=" + before),
                                            ada);
        ASSERT_EQ(page.status, 200);
        QStringList contents;
        for (const QJsonValue& m : page.object().value("messages").toArray())
            contents << m.toObject().value("content").toString();
        // Each page is older than the one before, so prepending it keeps seen in oldest-first
        // order. The expected list also shows that each page is itself oldest-first.
        seen = contents + seen;
        // The loop ends on the first page with hasMore false. Each page's oldestId becomes the
        // before cursor for the next request.
        more = page.object().value("hasMore").toBool();
        before = page.object().value("oldestId").toString();
    }
    EXPECT_EQ(seen,
              (QStringList{"Debugging is like being a detective.", "m0", "m1", "m2", "m3", "m4"}));
}

TEST_F(LocalServiceRestTest, TheDemoBlogPreviewShowsAPictureTheServiceServes)
{
    const QString general = channelId("Parlino Lounge", "general");
    const QString grace = token("grace");
    QJsonObject preview;
    QString before;
    // Walks back through general 100 messages at a time. It stops once a message whose content
    // contains blog/welcome has given a non-empty linkPreview, or when the pages run out.
    do {
        const QJsonObject page = client
                                     ->get("/api/channels/" + general + "/messages?limit=100" +
                                               (before.isEmpty() ? "" : "&before=" + before),
                                           grace)
                                     .object();
        for (const QJsonValue& m : page.value("messages").toArray()) {
            if (m.toObject().value("content").toString().contains("blog/welcome"))
                preview = m.toObject().value("linkPreview").toObject();
        }
        // An empty before marks the last page and stops the loop even when no preview was found;
        // the ASSERT below then fails.
        before = page.value("hasMore").toBool() ? page.value("oldestId").toString() : QString();
    } while (preview.isEmpty() && !before.isEmpty());
    ASSERT_FALSE(preview.isEmpty());

    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(service->port());
    const QUrl image(preview.value("imageUrl").toString());
    // Dropping path and query leaves scheme, host and port, which must be this service's own
    // origin, so the picture is served locally.
    EXPECT_EQ(image.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString(), origin);
    // Resolving the same address answers the same picture.
    const HttpResult resolved = client->json("POST", "/api/link-previews/resolve",
                                             {{"url", preview.value("url").toString()}}, grace);
    ASSERT_EQ(resolved.status, 200);
    EXPECT_EQ(resolved.object().value("imageUrl").toString(), image.toString());

    // Public, so no token; a PNG.
    const HttpResult picture = client->get(image.path() + '?' + image.query(QUrl::FullyEncoded));
    ASSERT_EQ(picture.status, 200);
    EXPECT_TRUE(picture.raw.startsWith("\x89PNG\r\n\x1a\n"));
}

TEST_F(LocalServiceRestTest, DemoBotAnswersItsCommand)
{
    const QString lounge = serverId("Parlino Lounge");
    const QString general = channelId("Parlino Lounge", "general");
    const QString grace = token("grace");
    QString rollId;
    // A roll command only counts when both the name and the bot's display name match.
    for (const QJsonValue& c : client->get("/api/servers/" + lounge + "/commands", grace).array()) {
        // Two bots register a roll; this is the dice bot's.
        if (c.toObject().value("name").toString() == "roll" &&
            c.toObject().value("botDisplayName").toString() == "Dice Bot")
            rollId = c.toObject().value("id").toString();
    }
    ASSERT_FALSE(rollId.isEmpty());
    // The command id names roll, so raw input that starts with a different command is refused.
    EXPECT_EQ(client
                  ->json("POST", "/api/channels/" + general + "/interactions/commands",
                         {{"commandId", rollId}, {"rawInput", "/echo hi"}}, grace)
                  .code(),
              "messages.command_name_mismatch");
    // The command answers 204 with its reply already stored. The newest message, read right after,
    // comes from dicebot and names the 1-20 range.
    ASSERT_EQ(client
                  ->json("POST", "/api/channels/" + general + "/interactions/commands",
                         {{"commandId", rollId}, {"rawInput", "/roll 20"}}, grace)
                  .status,
              204);
    const QJsonArray messages = client->get("/api/channels/" + general + "/messages?limit=1", grace)
                                    .object()
                                    .value("messages")
                                    .toArray();
    const QJsonObject answer = messages.at(0).toObject();
    EXPECT_EQ(answer.value("authorUsername").toString(), "dicebot");
    EXPECT_TRUE(answer.value("content").toString().contains("(1-20)"));
}

TEST_F(LocalServiceRestTest, ControlInjectsAnswersAndRecordsRequestsWithoutSecrets)
{
    // The control server is a separate listener on its own free port over the same service, so its
    // injections and records apply to the REST port.
    ls::ControlServer control(*service);
    ASSERT_TRUE(control.listen(0));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(control.port());
    const QString access = token("demo");
    // times set to 1 makes the injected 503 apply to one request only; the next identical request
    // is answered normally with 200.
    ASSERT_EQ(client
                  ->json("POST", base + "/control/inject",
                         {{"path", "/api/servers"}, {"status", 503}, {"times", 1}})
                  .status,
              204);
    EXPECT_EQ(client->get("/api/servers", access).status, 503);
    EXPECT_EQ(client->get("/api/servers", access).status, 200);
    // An answer may be any object or array, as other services shape theirs.
    ASSERT_EQ(client
                  ->json("POST", base + "/control/inject",
                         {{"path", "/api/servers"},
                          {"status", 200},
                          {"body", QJsonArray{1, "two"}},
                          {"times", 1}})
                  .status,
              204);
    EXPECT_EQ(client->get("/api/servers", access).array(), (QJsonArray{1, "two"}));
    // A plain string as the injected body is refused with 400.
    EXPECT_EQ(client
                  ->json("POST", base + "/control/inject",
                         {{"path", "/api/servers"}, {"status", 200}, {"body", "text"}})
                  .status,
              400);

    // The request log includes the earlier logins, and the password field of each login body in it
    // reads [redacted].
    const HttpResult recorded = client->get(base + "/control/requests");
    bool sawLogin = false;
    for (const QJsonValue& entry : recorded.array()) {
        const QJsonObject e = entry.toObject();
        if (e.value("path").toString() == "/api/auth/login") {
            sawLogin = true;
            EXPECT_EQ(e.value("body").toObject().value("password").toString(), "[redacted]");
        }
    }
    EXPECT_TRUE(sawLogin);

    // Media clients probe unserved paths with their room token in the query.
    client->get("/rtc/rtc/v1?access_token=room-secret&auto_subscribe=1");
    bool sawProbe = false;
    // No entry in the log may contain the room token. The probe's other query item must survive,
    // both in the raw query and as a name-value pair in queryItems.
    for (const QJsonValue& entry : client->get(base + "/control/requests").array()) {
        const QJsonObject e = entry.toObject();
        EXPECT_FALSE(QJsonDocument(e).toJson().contains("room-secret"));
        if (e.value("path").toString() == "/rtc/rtc/v1") {
            sawProbe = true;
            EXPECT_TRUE(e.value("query").toString().contains("auto_subscribe=1"));
            EXPECT_TRUE(
                e.value("queryItems").toArray().contains(QJsonArray{"auto_subscribe", "1"}));
        }
    }
    EXPECT_TRUE(sawProbe);

    // Reseeding with empty replaces the store's content, leaving no users, and an unknown seed
    // name is refused with 400. This runs last because the helpers would find no users afterwards.
    const HttpResult seeded = client->json("POST", base + "/control/seed", {{"seed", "empty"}});
    EXPECT_EQ(seeded.status, 200);
    EXPECT_TRUE(core().store.users.isEmpty());
    EXPECT_EQ(client->json("POST", base + "/control/seed", {{"seed", "nonsense"}}).status, 400);
}

TEST_F(LocalServiceRestTest, RegistrationNeedsTheRequiredLegalDocuments)
{
    const QJsonArray documents =
        client->get("/api/legal/catalog").object().value("documents").toArray();
    QJsonArray accepted;
    // Collects the slug and version of every document required for registration. The first attempt
    // sends only the first of them.
    for (const QJsonValue& d : documents) {
        if (d.toObject().value("requiredForRegistration").toBool())
            accepted.append(QJsonObject{{"slug", d.toObject().value("slug")},
                                        {"version", d.toObject().value("version")}});
    }
    QJsonObject body{{"username", "newbie"},
                     {"email", "newbie@example.org"},
                     {"password", "correct horse"},
                     {"acceptedLegalDocuments", QJsonArray{accepted.at(0)}}};
    EXPECT_EQ(client->json("POST", "/api/auth/register", body).code(),
              "auth.legal_documents_required");
    body["acceptedLegalDocuments"] = accepted;
    const HttpResult registered = client->json("POST", "/api/auth/register", body);
    ASSERT_EQ(registered.status, 200) << registered.raw.toStdString();
    // No display name is sent, so the registered user's display name comes out as the username.
    EXPECT_EQ(registered.object().value("user").toObject().value("displayName").toString(),
              "newbie");
    EXPECT_EQ(client->json("POST", "/api/auth/register", body).code(), "auth.username_taken");
    // The repeat registration is refused as username_taken, and the stored password hash does not
    // contain the plain password.
    EXPECT_FALSE(core()
                     .store.users[idOf("newbie")]
                     .value("passwordHash")
                     .toString()
                     .contains("correct horse"));
}

TEST_F(LocalServiceRestTest, ReportsAreFiledOnceAndNeverOnOwnMessages)
{
    const QString general = channelId("Parlino Lounge", "general");
    const QString grace = token("grace");
    const QString own = post("grace", general, "mine").object().value("id").toString();
    const QString other = post("ada", general, "theirs").object().value("id").toString();
    QString conversation;
    // Finds the seeded Weekend plans conversation; its first message is the one reported below.
    // front() needs the select to return at least one message.
    for (const QJsonObject& c : core().store.conversations) {
        if (c.value("name").toString() == "Weekend plans")
            conversation = c.value("id").toString();
    }
    const QString linusMessage =
        Store::select(core().store.messages,
                      [&](const QJsonObject& m) {
                          return m.value("conversationId").toString() == conversation;
                      })
            .front()
            .value("id")
            .toString();
    const QString demo = token("demo");
    struct Case
    {
        const char* name;
        QString path;
        QString token;
        int status;
        QString code;
    };
    // Order matters: the first report must come before the duplicate. A member outside the
    // conversation gets conversations.not_found rather than a permission error. Only the two 204
    // cases are stored, hence two reports.
    const Case cases[] = {
        {"own message", "/api/channels/" + general + "/messages/" + own + "/report", grace, 400,
         "messages.self_report_forbidden"},
        {"first report", "/api/channels/" + general + "/messages/" + other + "/report", grace, 204,
         ""},
        {"second report", "/api/channels/" + general + "/messages/" + other + "/report", grace, 409,
         "messages.report_already_exists"},
        {"conversation message",
         "/api/conversations/" + conversation + "/messages/" + linusMessage + "/report", demo, 204,
         ""},
        {"conversation of others",
         "/api/conversations/" + conversation + "/messages/" + linusMessage + "/report", grace, 404,
         "conversations.not_found"},
    };
    for (const Case& c : cases) {
        const HttpResult result = client->json("POST", c.path, {{"reason", "spam"}}, c.token);
        EXPECT_EQ(result.status, c.status) << c.name;
        // Successful reports carry no error code, so their expected code is empty.
        EXPECT_EQ(result.code(), c.code) << c.name;
    }
    EXPECT_EQ(core().store.reports.size(), 2);
}

TEST_F(LocalServiceRestTest, ChannelRulesDenyEveryoneAndAllowARole)
{
    const QString lounge = serverId("Parlino Lounge");
    const QString news = channelId("Parlino Lounge", "announcements");
    const QString random = channelId("Parlino Lounge", "random");
    QString moderator;
    for (const QJsonObject& role : core().store.roles) {
        if (role.value("name").toString() == "Moderator")
            moderator = role.value("id").toString();
    }
    const QString owner = token("demo");
    // Everyone is denied SendMessages while the Moderator role is allowed it. The posts below show
    // the role's allow winning over the everyone deny.
    const QJsonObject rules{
        {"overrides", QJsonArray{QJsonObject{{"targetType", "Everyone"},
                                             {"allowPermissions", QJsonArray()},
                                             {"denyPermissions", QJsonArray{"SendMessages"}}},
                                 QJsonObject{{"targetType", "Role"},
                                             {"targetRoleId", moderator},
                                             {"allowPermissions", QJsonArray{"SendMessages"}},
                                             {"denyPermissions", QJsonArray()}}}}};
    // Only members who manage roles may change the rules.
    EXPECT_EQ(client
                  ->json("PUT", "/api/servers/" + lounge + "/channels/" + news + "/permissions",
                         rules, token("linus"))
                  .status,
              403);
    ASSERT_EQ(client
                  ->json("PUT", "/api/servers/" + lounge + "/channels/" + news + "/permissions",
                         rules, owner)
                  .status,
              204);
    // grace is refused by the everyone deny, and the error names SendMessages, while linus posts
    // in the same channel with 201.
    const HttpResult denied = post("grace", news, "hello");
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.object().value("metadata").toObject().value("permission").toString(),
              "SendMessages");
    EXPECT_EQ(post("linus", news, "announcement").status, 201);

    // A member-specific deny of ViewChannel hides random from grace alone: reading it answers
    // channels.not_found, and it drops out of her channel list.
    const QJsonObject hidden{
        {"overrides", QJsonArray{QJsonObject{{"targetType", "Member"},
                                             {"targetUserId", idOf("grace")},
                                             {"allowPermissions", QJsonArray()},
                                             {"denyPermissions", QJsonArray{"ViewChannel"}}}}}};
    ASSERT_EQ(client
                  ->json("PUT", "/api/servers/" + lounge + "/channels/" + random + "/permissions",
                         hidden, owner)
                  .status,
              204);
    const QString grace = token("grace");
    EXPECT_EQ(client->get("/api/channels/" + random + "/messages", grace).code(),
              "channels.not_found");
    for (const QJsonValue& c : client->get("/api/servers/" + lounge + "/channels", grace).array())
        EXPECT_NE(c.toObject().value("id").toString(), random);
    // An unknown permission name in an override is refused as request.field_invalid.
    const QJsonObject unknownRule{
        {"overrides", QJsonArray{QJsonObject{{"targetType", "Everyone"},
                                             {"allowPermissions", QJsonArray{"FlyToTheMoon"}}}}}};
    EXPECT_EQ(client
                  ->json("PUT", "/api/servers/" + lounge + "/channels/" + random + "/permissions",
                         unknownRule, owner)
                  .code(),
              "request.field_invalid");
}

// Every operation, with real ids and bodies whose fields all have the wrong type, answers below
// 500 and leaves the service answering.
TEST_F(LocalServiceRestTest, EveryOperationSurvivesWrongTypes)
{
    const QString general = channelId("Parlino Lounge", "general");
    const QJsonObject& firstRole = core().store.roles.first();
    // Ids that fill the path placeholders: real ones where the store has them, missing for the
    // rest, and the general channel for a bare id.
    QHash<QString, QString> ids{
        {"serverId", serverId("Parlino Lounge")},
        {"channelId", general},
        {"userId", idOf("grace")},
        {"roleId", firstRole.value("id").toString()},
        {"categoryId", core().store.categories.firstKey()},
        {"id", general},
        {"conversationId", core().store.conversations.firstKey()},
        {"friendshipId", core().store.friendships.firstKey()},
        {"emojiId", "missing"},
        {"inviteId", "missing"},
        {"attachmentId", "missing"},
        {"code", "missing"},
        {"messageId", Store::select(core().store.messages,
                                    [&](const QJsonObject& m) {
                                        return m.value("channelId").toString() == general;
                                    })
                          .front()
                          .value("id")
                          .toString()}};
    // Every listed body field is set to an array holding an object, a type none of them expects.
    // The same body goes to every operation.
    QJsonObject wrong;
    for (const QString field : {"name",
                                "topic",
                                "type",
                                "categoryId",
                                "content",
                                "replyToMessageId",
                                "attachments",
                                "linkPreview",
                                "suppressLinkPreview",
                                "roleIds",
                                "isMuted",
                                "durationMinutes",
                                "untilUtc",
                                "reason",
                                "isActive",
                                "channelId",
                                "overrides",
                                "categories",
                                "channels",
                                "mentionsEnabled",
                                "expiresInHours",
                                "isUnlimited",
                                "targetUserId",
                                "userIds",
                                "memberUserIds",
                                "displayName",
                                "status",
                                "allowDirectMessagesFromNonFriends",
                                "objectKey",
                                "fileName",
                                "contentType",
                                "size",
                                "isAnimated",
                                "permissions",
                                "colorHex",
                                "displaySeparately",
                                "mentionable",
                                "lastReadMessageId",
                                "commandId",
                                "rawInput",
                                "customEmojiId",
                                "unicodeEmoji",
                                "notificationIds",
                                "conversationId",
                                "markAll",
                                "url",
                                "identifier",
                                "password",
                                "username",
                                "email",
                                "acceptedLegalDocuments",
                                "token",
                                "code"})
        wrong.insert(field, QJsonArray{QJsonObject{{"x", 1}}});
    const QByteArray body = QJsonDocument(wrong).toJson(QJsonDocument::Compact);
    const QString access = token("ada");
    // apiOperations yields each method and path pattern. Each key is replaced together with its
    // braces, so {id} does not touch {channelId}.
    for (const auto& [method, pattern] : service->apiOperations()) {
        QString path = pattern;
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            path.replace('{' + it.key() + '}', it.value());
        // Patterns are relative to /api. Any answer from 200 to 499 passes, but a 4xx answer must
        // carry an error code.
        const HttpResult result = client->send(method.toLatin1(), "/api" + path, body, access);
        EXPECT_GE(result.status, 200) << method.toStdString() << " " << pattern.toStdString();
        EXPECT_LT(result.status, 500) << method.toStdString() << " " << pattern.toStdString();
        if (result.status >= 400) {
            EXPECT_FALSE(result.code().isEmpty()) << pattern.toStdString();
        }
    }
    // The public legal catalog still answers afterwards, so no request left the service unable to
    // serve.
    EXPECT_EQ(client->get("/api/legal/catalog").status, 200);
}

TEST_F(LocalServiceRestTest, DirectoryPagesOfALargeServerListEveryMemberOnceInNameOrder)
{
    const QString lounge = serverId("Parlino Lounge");
    // Adds 700 members, so at 250 per page the directory needs at least three pages.
    ASSERT_TRUE(ls::populateServer(core(), lounge, 700));
    const QString bearer = token("demo");
    // total is read after populating, from the core's own membership, so it also counts the
    // members the seed already had.
    const int total = int(core().membersOf(lounge).size());
    ASSERT_GE(total, 700);

    QStringList seen;
    QStringList names;
    QString cursor;
    int pages = 0;
    do {
        const HttpResult page =
            client->get("/api/servers/" + lounge + "/members/directory?limit=250" +
                            (cursor.isEmpty() ? QString() : "&cursor=" + cursor),
                        bearer);
        ASSERT_EQ(page.status, 200) << page.raw.toStdString();
        for (const QJsonValue& m : page.object().value("members").toArray()) {
            seen << m.toObject().value("userId").toString();
            const QString nickname = m.toObject().value("nickname").toString();
            // Builds the sort key the test expects: the nickname if set, otherwise the display
            // name, lower-cased.
            names << (nickname.isEmpty() ? m.toObject().value("displayName").toString() : nickname)
                         .toLower();
        }
        cursor = page.object().value("nextCursor").toString();
        // A member joining between pages lands in its place and shifts nothing already read.
        if (++pages == 1) {
            ASSERT_TRUE(ls::populateServer(core(), lounge, 3));
        }
    } while (!cursor.isEmpty() && pages < 20);
    // No user id may appear twice, and the count must reach the total taken before the three late
    // joins. The collected names must be in ascending order.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());
    EXPECT_GE(seen.size(), total);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    QString error;
    // An unknown server id makes populateServer return false and describe the failure in the error
    // string.
    EXPECT_FALSE(ls::populateServer(core(), "nope", 5, &error));
    EXPECT_EQ(error, "unknown server 'nope'");
}

} // namespace
