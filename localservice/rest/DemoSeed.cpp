/*
 * Fills a Core's store with a demo world of users, servers, roles, channels, messages, custom
 * emoji, attachments, friendships, conversations and bot commands, and can also grow an existing
 * server with generated members. Pictures are drawn in code as raw pixel rows and wrapped as PNG
 * bytes, with chunk framing and CRC computed here. The Seeder class writes rows straight into the
 * store's maps, stamping each with a fresh id from newId and an ordering number from nextSeq.
 * seedDemo mixes Seeder calls with messages:: and conversations:: posting, then rewrites
 * timestamps in the stored rows so history looks spread over hours and days. Rows refer to ids
 * returned by earlier calls, so the call order in seedDemo follows those references.
 */
#include "rest/DemoSeed.h"

#include "core/Core.h"
#include "core/Permissions.h"
#include "rest/Modules.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <array>
#include <cstdlib>

namespace ls {

namespace {

// Bitwise CRC-32 over the bytes, as PNG chunks need: reflected polynomial 0xedb88320, start value
// all ones, final inversion. An empty input gives 0xffffffff ^ 0xffffffff = 0.
quint32 crc32(const QByteArray& data)
{
    // Starting with all bits set makes leading zero bytes change the result.
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // Eight shifts per byte; each shift consumes one input bit, low bit first.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The final inversion is part of the CRC-32 definition; skipping it yields the bitwise
    // complement of every checksum.
    return crc ^ 0xffffffffu;
}

// Builds one PNG chunk: a 4-byte length of the data alone, the 4-byte type, the data, then a CRC
// over type plus data (the length is not covered). QDataStream writes big-endian by default, which
// is the byte order PNG expects.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    // The length counts only the data, so an empty IEND chunk gets length 0.
    out << quint32(data.size());
    chunk += type + data;
    const quint32 crc = crc32(type + data);
    // A second stream in Append mode is needed: the first stream's position still sits at byte 4,
    // and writing the CRC through it would overwrite the type field instead of following the data.
    QDataStream tail(&chunk, QIODevice::Append);
    tail << crc;
    return chunk;
}

// Parameters of one generated landscape: size in pixels, the column of the sun's centre, and which
// colour scheme to paint.
struct Scenery
{
    int width;
    int height;
    int sunX; // where the sun stands; the sky darkens towards it for an evening scene
    bool evening;
};

// A small landscape, drawn here so the demo has pictures to show without files beside it.
QByteArray demoPicture(const Scenery& scene = {320, 192, 220, false})
{
    // Every colour formula below divides by width or height, so a scene with a zero dimension is
    // not supported.
    const int width = scene.width;
    const int height = scene.height;
    QByteArray rows;
    // Each scanline is one filter byte plus three RGB bytes per pixel; the default 320x192 scene
    // needs (961) * 192 = 184512 bytes.
    rows.reserve((width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        // Filter type 0 (None) before every row, so the pixel bytes are stored unchanged.
        rows.append('\0');
        for (int x = 0; x < width; ++x) {
            // Day: red rises 20 to 49 across the width, green 120 to 219 down the height, blue
            // falls 180 to 121 across the width. Evening uses vertical gradients instead. Every
            // channel stays within 0..255, so the char casts below never wrap.
            int r = scene.evening ? 120 + 100 * y / height : 20 + 30 * x / width;
            int g = scene.evening ? 60 + 50 * y / height : 120 + 100 * y / height;
            int b = scene.evening ? 140 - 40 * y / height : 180 - 60 * x / width;
            // The sun's row scales with the image: 70 for a height of 192, 252 * 70 / 192 = 91 for
            // the 252-high preview.
            const int sunY = height * 70 / 192;
            // A disc of fixed 36-pixel radius, not scaled with the image size.
            if ((x - scene.sunX) * (x - scene.sunX) + (y - sunY) * (y - sunY) < 36 * 36) {
                r = 245;
                g = 183;
                b = 72;
            }
            // Ground starts at 140/192 of the height, lifted 20 pixels in alternate 60-pixel
            // column bands (x 60..119, 180..239, ...) to give stepped hills. It is drawn after the
            // sun, so ground covers any part of the disc that reaches that low.
            if (y > height * 140 / 192 - 20 * ((x / 60) % 2)) {
                r = 20;
                g = 90 + 40 * x / width;
                b = 80;
            }
            // Pixel bytes go in R, G, B order, matching colour type 2 in the header.
            rows.append(char(r)).append(char(g)).append(char(b));
        }
    }
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // IHDR body: width, height, bit depth 8, colour type 2 (truecolour RGB), then compression,
    // filter and interlace methods all 0. Thirteen bytes, as the PNG standard fixes.
    out << quint32(width) << quint32(height) << quint8(8) << quint8(2) << quint8(0) << quint8(0)
        << quint8(0);
    // qCompress writes a zlib stream behind a four-byte length.
    const QByteArray zlib = qCompress(rows, 9).mid(4);
    // The eight-byte PNG signature followed by IHDR, one IDAT holding the whole zlib stream, and
    // an empty IEND.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

// The demo's custom emoji, drawn here like the picture above: a round badge with a white mark.
enum class EmojiMark { Wave, Rocket, Floppy };

// Draws a 64x64 RGBA emoji: a filled circle in a per-mark colour with a white shape on it,
// transparent outside the circle.
QByteArray emojiPicture(EmojiMark mark)
{
    const int size = 64;
    // The lambda is called at once so the badge colour can be a const array chosen by a switch.
    const auto badge = [mark]() -> std::array<int, 3> {
        switch (mark) {
        case EmojiMark::Wave:
            return {240, 140, 60};
        case EmojiMark::Rocket:
            return {46, 170, 110};
        case EmojiMark::Floppy:
            return {70, 110, 220};
        }
        // Reached only for a value outside the three enumerators; it also gives the lambda a
        // return on every path.
        return {128, 128, 128};
    }();
    QByteArray rows;
    // Four RGBA bytes per pixel plus a filter byte per row: 257 * 64 = 16448 bytes.
    rows.reserve((size * 4 + 1) * size);
    for (int y = 0; y < size; ++y) {
        rows.append('\0');
        for (int x = 0; x < size; ++x) {
            // Offsets from the image centre at (32, 32).
            const int dx = x - 32;
            const int dy = y - 32;
            // Badge radius is 30, leaving a two-pixel transparent margin at each edge.
            const bool inBadge = dx * dx + dy * dy < 30 * 30;
            bool white = false;
            switch (mark) {
            case EmojiMark::Wave: {
                // A smile under two eyes.
                const int r2 = dx * dx + (dy + 4) * (dy + 4);
                // The smile is a ring between radii 12 and 18 around (32, 28), kept only below y =
                // 34. The eyes are discs of radius 4 around (23, 24) and (41, 24).
                white = (dy > 2 && r2 < 18 * 18 && r2 > 12 * 12) ||
                        ((x - 23) * (x - 23) + (y - 24) * (y - 24) < 16) ||
                        ((x - 41) * (x - 41) + (y - 24) * (y - 24) < 16);
                break;
            }
            // Arrowhead: from y = 14 the half-width grows one pixel per row, reaching 19 at y =
            // 33. The shaft is 11 pixels wide from y = 34 to y = 49.
            case EmojiMark::Rocket:
                // An arrow pointing up.
                white = (y >= 14 && y < 34 && std::abs(dx) <= (y - 14)) ||
                        (y >= 34 && y < 50 && std::abs(dx) <= 5);
                break;
            // Label: 29 pixels wide on rows 16..29. Shutter: 19 pixels wide on rows 38..49, with a
            // dark slot where dx is 2..5.
            case EmojiMark::Floppy:
                // A disk: the label above, the shutter below.
                white = (std::abs(dx) <= 14 && y >= 16 && y < 30) ||
                        (std::abs(dx) <= 9 && y >= 38 && y < 50 && !(dx >= 2 && dx <= 5));
                break;
            }
            // The badge test comes first, so any part of a mark outside the circle is left fully
            // transparent.
            if (!inBadge)
                rows.append(4, '\0');
            else if (white)
                rows.append(char(255)).append(char(255)).append(char(255)).append(char(255));
            else
                rows.append(char(badge[0]))
                    .append(char(badge[1]))
                    .append(char(badge[2]))
                    .append(char(255));
        }
    }
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // Colour type 6 is RGBA with 8 bits per channel, matching the four bytes written per pixel.
    out << quint32(size) << quint32(size) << quint8(8) << quint8(6) << quint8(0) << quint8(0)
        << quint8(0);
    const QByteArray zlib = qCompress(rows, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

// Writes rows into the Core's store and returns the new ids so later calls can refer to them. It
// holds references, so it must not outlive the Core. It does not check that referenced ids exist
// or are unique.
class Seeder
{
public:
    // The store is reached through the core's store member and cached as a reference.
    explicit Seeder(Core& core)
        : m_core(core)
        , m_store(core.store)
    {}

    // A user row whose email is derived from the username. Bots are stored with an empty
    // passwordHash whatever hash is given. Every seeded user gets presencePinned true; seedDemo
    // clears it for the demo account only. seq is stored as a double because JSON numbers are
    // doubles.
    QString user(const QString& username, const QString& displayName, const QString& hash,
                 const QString& status, bool bot = false)
    {
        const QString id = m_store.newId();
        m_store.users.insert(id, QJsonObject{{"id", id},
                                             {"username", username},
                                             {"displayName", displayName},
                                             {"email", username + "@demo.parlino.invalid"},
                                             {"passwordHash", bot ? QString() : hash},
                                             {"status", status},
                                             {"presencePinned", true},
                                             {"isBot", bot},
                                             {"allowDirectMessagesFromNonFriends", true},
                                             {"createdAt", m_core.clock.nowIso()},
                                             {"seq", double(m_store.nextSeq())}});
        return id;
    }

    // Inserts the server row, then creates its system default role "@everyone" at position 0 with
    // the default permissions, then makes the owner a member with no extra roles. Every server
    // made here therefore starts with one role and one member.
    QString server(const QString& name, const QString& ownerId)
    {
        const QString id = m_store.newId();
        m_store.servers.insert(id, QJsonObject{{"id", id},
                                               {"name", name},
                                               {"ownerId", ownerId},
                                               {"createdAt", m_core.clock.nowIso()},
                                               {"seq", double(m_store.nextSeq())}});
        role(id, "@everyone", permissions::defaults(), 0, {}, false, true);
        join(id, ownerId);
        return id;
    }

    // Positions are caller-chosen and not checked for clashes. A default role is never mentionable
    // and every other role is. colorHex is added only when a colour is given, so colourless roles
    // lack the key entirely.
    QString role(const QString& serverId, const QString& name, const QStringList& granted,
                 int position, const QString& color, bool hoisted, bool isDefault = false)
    {
        const QString id = m_store.newId();
        QJsonObject row{{"id", id},
                        {"serverId", serverId},
                        {"name", name},
                        {"permissions", QJsonArray::fromStringList(granted)},
                        {"position", position},
                        {"displaySeparately", hoisted},
                        {"mentionable", !isDefault},
                        {"isSystemDefault", isDefault},
                        {"seq", double(m_store.nextSeq())}};
        if (!color.isEmpty())
            row.insert("colorHex", color);
        m_store.roles.insert(id, row);
        return id;
    }

    // Memberships are keyed by Store::key(serverId, userId); seedDemo relies on that key to edit
    // members after joining them. joinedAt is now, and seedDemo later backdates it for the lounge.
    void join(const QString& serverId, const QString& userId, const QStringList& roleIds = {})
    {
        m_store.members.insert(Store::key(serverId, userId),
                               QJsonObject{{"serverId", serverId},
                                           {"userId", userId},
                                           {"roleIds", QJsonArray::fromStringList(roleIds)},
                                           {"mentionsEnabled", true},
                                           {"joinedAt", m_core.clock.nowIso()},
                                           {"seq", double(m_store.nextSeq())}});
    }

    // A channel category at the given sort position within the server.
    QString category(const QString& serverId, const QString& name, int position)
    {
        const QString id = m_store.newId();
        m_store.categories.insert(id, QJsonObject{{"id", id},
                                                  {"serverId", serverId},
                                                  {"name", name},
                                                  {"position", position},
                                                  {"seq", double(m_store.nextSeq())}});
        return id;
    }

    // categoryId is stored as given, without checking it belongs to the same server. topic is
    // added only when non-empty.
    QString channel(const QString& serverId, const QString& categoryId, const QString& name,
                    const QString& type, int position, const QString& topic = {})
    {
        const QString id = m_store.newId();
        QJsonObject row{{"id", id},
                        {"serverId", serverId},
                        {"categoryId", categoryId},
                        {"name", name},
                        {"type", type},
                        {"position", position},
                        {"seq", double(m_store.nextSeq())}};
        if (!topic.isEmpty())
            row.insert("topic", topic);
        m_store.channels.insert(id, row);
        return id;
    }

    // QJsonObject::value returns a copy, so the reactions array is copied, extended and inserted
    // back. Each call adds a new entry, even for an emoji already on the message.
    void react(const QString& messageId, const QString& emoji, const QStringList& userIds)
    {
        QJsonObject& m = m_store.messages[messageId];
        QJsonArray reactions = m.value("reactions").toArray();
        reactions.append(QJsonObject{{"kind", "unicode"},
                                     {"unicodeEmoji", emoji},
                                     {"userIds", QJsonArray::fromStringList(userIds)}});
        m.insert("reactions", reactions);
    }

    // A server's custom emoji with its picture stored as a public object.
    QString emoji(const QString& serverId, const QString& ownerId, const QString& name,
                  const QByteArray& png)
    {
        // The fresh id inside the key keeps two emoji with the same name from sharing an object
        // key.
        const QString key = "emoji/" + m_store.newId() + '/' + name + ".png";
        // Three rows per emoji: an upload record marking the file stored and claimed, the object
        // with base64 data, and the emoji row pointing at the key. Each takes its own seq.
        m_store.uploads.insert(key, QJsonObject{{"ownerId", ownerId},
                                                {"purpose", "emoji"},
                                                {"scopeId", serverId},
                                                {"size", double(png.size())},
                                                {"contentType", "image/png"},
                                                {"fileName", name + ".png"},
                                                {"stored", true},
                                                {"claimed", true},
                                                {"seq", double(m_store.nextSeq())}});
        m_store.objects.insert(key, QJsonObject{{"data", QString::fromLatin1(png.toBase64())},
                                                {"contentType", "image/png"},
                                                {"seq", double(m_store.nextSeq())}});
        const QString id = m_store.newId();
        m_store.emojis.insert(id, QJsonObject{{"id", id},
                                              {"serverId", serverId},
                                              {"name", name},
                                              {"objectKey", key},
                                              {"isAnimated", false},
                                              {"seq", double(m_store.nextSeq())}});
        return id;
    }

    // Same copy-append-reinsert as react, but the entry names a custom emoji by id rather than a
    // unicode character.
    void reactCustom(const QString& messageId, const QString& emojiId, const QStringList& userIds)
    {
        QJsonObject& m = m_store.messages[messageId];
        QJsonArray reactions = m.value("reactions").toArray();
        reactions.append(QJsonObject{{"kind", "custom"},
                                     {"customEmojiId", emojiId},
                                     {"userIds", QJsonArray::fromStringList(userIds)}});
        m.insert("reactions", reactions);
    }

    QJsonObject attachment(const QString& ownerId, const QString& channelId,
                           const QString& fileName, const QByteArray& data,
                           const QString& contentType)
    {
        // The file name is appended to a fresh id, so equal names from different calls get
        // distinct keys.
        const QString key = "attachment/" + m_store.newId() + '/' + fileName;
        m_store.uploads.insert(key, QJsonObject{{"ownerId", ownerId},
                                                {"purpose", "attachment"},
                                                {"scopeId", channelId},
                                                {"size", double(data.size())},
                                                {"contentType", contentType},
                                                {"fileName", fileName},
                                                {"stored", true},
                                                {"claimed", true},
                                                {"seq", double(m_store.nextSeq())}});
        m_store.objects.insert(key, QJsonObject{{"data", QString::fromLatin1(data.toBase64())},
                                                {"contentType", contentType},
                                                {"seq", double(m_store.nextSeq())}});
        // Only the upload and object rows are stored; the returned descriptor is kept nowhere
        // until a caller passes it to messages::post with a message.
        return QJsonObject{{"id", m_store.newId()},
                           {"objectKey", key},
                           {"fileName", fileName},
                           {"sizeBytes", double(data.size())},
                           {"contentType", contentType}};
    }

    // An object anyone may read at its public address, as avatars and preview images are.
    void publicObject(const QString& key, const QByteArray& data, const QString& contentType)
    {
        // Unlike attachments and emoji, the upload record has no owner, scope or file name, only
        // purpose "preview".
        m_store.uploads.insert(key, QJsonObject{{"purpose", "preview"},
                                                {"size", double(data.size())},
                                                {"contentType", contentType},
                                                {"stored", true},
                                                {"claimed", true},
                                                {"seq", double(m_store.nextSeq())}});
        m_store.objects.insert(key, QJsonObject{{"data", QString::fromLatin1(data.toBase64())},
                                                {"contentType", contentType},
                                                {"seq", double(m_store.nextSeq())}});
    }

    // a is the requester and b the addressee, so the argument order decides which side sees the
    // request as incoming. Only settled requests get respondedAt.
    void friends(const QString& a, const QString& b, const QString& status)
    {
        const QString id = m_store.newId();
        QJsonObject row{{"id", id},
                        {"requesterId", a},
                        {"addresseeId", b},
                        {"status", status},
                        {"createdAt", m_core.clock.nowIso()},
                        {"seq", double(m_store.nextSeq())}};
        if (status != "pending")
            row.insert("respondedAt", m_core.clock.nowIso());
        m_store.friendships.insert(id, row);
    }

    // A message of old history: stored as read, at the given time, without notifying anyone.
    QString history(const QString& conversationId, const QString& authorId, const QString& content,
                    const QDateTime& at, const QString& replyToId = {})
    {
        // Unlike messages::post, this writes the row directly with the given createdAt, so any
        // time in the past can be used.
        const QString id = m_store.newId();
        QJsonObject row{{"id", id},
                        {"conversationId", conversationId},
                        {"authorId", authorId},
                        {"content", content},
                        {"createdAt", Clock::iso(at)},
                        {"isDeleted", false},
                        {"attachments", QJsonArray()},
                        {"reactions", QJsonArray()},
                        {"seq", double(m_store.nextSeq())}};
        if (!replyToId.isEmpty())
            row.insert("replyToId", replyToId);
        m_store.messages.insert(id, row);
        QJsonObject& conversation = m_store.conversations[conversationId];
        // ISO timestamps in one format sort as strings, so comparing them lexically keeps
        // updatedAt at the latest message. An earlier message never moves it back.
        if (conversation.value("updatedAt").toString() < row.value("createdAt").toString())
            conversation.insert("updatedAt", row.value("createdAt"));
        return id;
    }

    // updatedAt starts 30 days back, so the first history message added to the group moves it
    // forward.
    QString group(const QString& ownerId, const QStringList& memberIds, const QString& name = {})
    {
        const QString id = m_store.newId();
        QJsonObject row{{"id", id},
                        {"type", "group"},
                        {"ownerId", ownerId},
                        {"memberIds", QJsonArray::fromStringList(memberIds)},
                        {"createdAt", m_core.clock.nowIso()},
                        {"updatedAt", Clock::iso(m_core.clock.now().addDays(-30))},
                        {"seq", double(m_store.nextSeq())}};
        if (!name.isEmpty())
            row.insert("name", name);
        m_store.conversations.insert(id, row);
        return id;
    }

    // Keyed by the ordered pair (blocker, blocked), so a block in one direction says nothing about
    // the other.
    void block(const QString& blockerId, const QString& blockedId)
    {
        m_store.blocks.insert(Store::key(blockerId, blockedId),
                              QJsonObject{{"blockerId", blockerId},
                                          {"blockedId", blockedId},
                                          {"blockedAt", m_core.clock.nowIso()},
                                          {"seq", double(m_store.nextSeq())}});
    }

    // An invite that never expires and has no use limit.
    QString invite(const QString& serverId, const QString& creatorId, const QString& code)
    {
        // useCount starts at 0, and the caller-chosen code is returned rather than the row id.
        const QString id = m_store.newId();
        m_store.invites.insert(id, QJsonObject{{"id", id},
                                               {"serverId", serverId},
                                               {"code", code},
                                               {"creatorId", creatorId},
                                               {"useCount", 0},
                                               {"createdAt", m_core.clock.nowIso()},
                                               {"seq", double(m_store.nextSeq())}});
        return code;
    }

private:
    Core& m_core;
    Store& m_store;
};
} // namespace

// Seeds the whole demo and returns the demo account's username with the random password. Every
// human user shares that one password hash, so the same password fits each of them.
DemoAccount seedDemo(Core& core)
{
    // All Seeder calls below write into core.store.
    Seeder seed(core);
    const QString password = crypto::randomToken(12);
    const QString hash = crypto::hashPassword(password);

    const QString demo = seed.user("demo", "Demo User", hash, "online");
    const QString ada = seed.user("ada", "Ada Lovelace", hash, "online");
    const QString linus = seed.user("linus", "Linus", hash, "idle");
    const QString grace = seed.user("grace", "Grace Hopper", hash, "dnd");
    const QString margaret = seed.user("margaret", "Margaret", hash, "offline");
    // Both bots get an empty password hash (see user).
    const QString bot = seed.user("dicebot", "Dice Bot", hash, "online", true);
    const QString luckyBot = seed.user("luckybot", "Lucky Dice", hash, "online", true);
    // The account people sign in with follows its real hub connections.
    core.store.users[demo].insert("presencePinned", false);

    // Parlino Lounge: owned by the demo account, with roles and a busy general channel.
    const QString lounge = seed.server("Parlino Lounge", demo);
    // Role positions run Admin 5 down to Regular 1, above the default role at 0.
    const QString admin = seed.role(lounge, "Admin", {"Administrator"}, 5, "#E67E22", true);
    const QString moderator = seed.role(
        lounge, "Moderator",
        {"ManageMessages", "KickMembers", "MuteMembers", "TimeoutMembers", "ManageReactions"}, 4,
        "#3498DB", true);
    // Roles that grant nothing beyond the defaults: colours and groups for the member views.
    const QString designer = seed.role(lounge, "Designer", {}, 3, "#9B59B6", false);
    const QString helper = seed.role(lounge, "Helper", {}, 2, "#1ABC9C", false);
    const QString regular = seed.role(lounge, "Regular", {}, 1, {}, false);
    // Ada holds every lounge role; Linus and Grace hold subsets.
    seed.join(lounge, ada, {admin, moderator, designer, helper, regular});
    seed.join(lounge, linus, {moderator, regular});
    seed.join(lounge, grace, {designer, helper});
    seed.join(lounge, bot);
    seed.join(lounge, luckyBot);
    // A nickname in the lounge, and two members under moderation there: Mira is muted on the
    // server, Oskar is timed out for a few days.
    core.store.members[Store::key(lounge, grace)].insert("nickname", "Amazing Grace");
    // Users can be created after the server exists; they still need join before the member edits
    // below find their rows.
    const QString mira = seed.user("mira", "Mira Kato", hash, "online");
    const QString oskar = seed.user("oskar", "Oskar Lind", hash, "idle");
    seed.join(lounge, mira, {regular});
    seed.join(lounge, oskar);
    core.store.members[Store::key(lounge, mira)].insert("isMuted", true);
    // The timeout ends three days after seeding time.
    core.store.members[Store::key(lounge, oskar)].insert("timedOutUntil",
                                                         Clock::iso(core.clock.now().addDays(3)));
    // Categories and channels sort by their position numbers within each parent.
    const QString text = seed.category(lounge, "Text Channels", 0);
    const QString voice = seed.category(lounge, "Voice Channels", 1);
    const QString general = seed.channel(lounge, text, "general", "text", 0, "Say hello!");
    const QString random = seed.channel(lounge, text, "random", "text", 1);
    seed.channel(lounge, text, "announcements", "text", 2, "News about the lounge");
    seed.channel(lounge, voice, "Lounge", "voice", 0);
    seed.channel(lounge, voice, "Gaming", "voice", 1);

    // Two days of older talk, so the channel pages; posted first, then dated back.
    const QStringList voices{ada, linus, grace, demo};
    // Archive times are counted from two days before now.
    const QDateTime historyStart = core.clock.now().addDays(-2);
    // 90 messages posted through the normal path, with createdAt rewritten afterwards.
    for (int i = 0; i < 90; ++i) {
        // The author changes every three messages and cycles through the four voices: messages 0-2
        // Ada, 3-5 Linus, 6-8 Grace, 9-11 the demo account, then Ada again.
        const QString author = voices.at((i / 3) % voices.size());
        const auto old = messages::post(
            core, general, author, QStringLiteral("Earlier note %1 from the archive").arg(i + 1));
        // Three in a row from one author, a minute apart; then a longer pause.
        const QDateTime at = historyStart.addSecs(qint64(i / 3) * 1800 + (i % 3) * 60);
        // The post returns a row copy, so the stored row is edited through the store by its id.
        QJsonObject& row = core.store.messages[old.value("id").toString()];
        row.insert("createdAt", Clock::iso(at));
        // One pin far back in the history, older than any page the timeline starts with.
        if (i == 11)
            row.insert("pinnedAt", Clock::iso(at.addSecs(600)));
    }
    // Dated an hour ago, after the whole archive, whose last message lands 29 * 1800 + 120 = 52320
    // s after the start.
    const auto lastSeen = messages::post(core, general, grace, "That was a long week.");
    // createdAt is rewritten in the stored row; lastSeen itself keeps the posted time.
    core.store.messages[lastSeen.value("id").toString()].insert(
        "createdAt", Clock::iso(core.clock.now().addSecs(-3600)));
    // The demo account read up to here; what follows shows as new.
    core.store.readStates.insert(Store::key(general, demo),
                                 QJsonObject{{"channelId", general},
                                             {"userId", demo},
                                             {"lastReadMessageId", lastSeen.value("id")},
                                             {"lastReadAt", core.clock.nowIso()},
                                             {"seq", double(core.store.nextSeq())}});
    // Everyone here joined before the archive began, so none of it predates them.
    for (const QString& userId : {demo, ada, linus, grace, bot, luckyBot, mira, oskar})
        core.store.members[Store::key(lounge, userId)].insert("joinedAt",
                                                              Clock::iso(historyStart.addDays(-1)));

    // A user mention is written as <@ followed by the user's id and >.
    const auto welcome =
        messages::post(core, general, ada, "Welcome to the lounge, <@" + demo + ">! Try /roll.");
    // Linus and Grace react with the same emoji in one entry.
    seed.react(welcome.value("id").toString(), "👋", {linus, grace});
    // Pins of their own ages, so the pins list has an order to keep.
    core.store.messages[welcome.value("id").toString()].insert(
        "pinnedAt", Clock::iso(core.clock.now().addSecs(-1800)));
    // The blog post's preview image is served by this service, so the card shows a picture.
    seed.publicObject("preview/welcome.png", demoPicture({480, 252, 240, true}), "image/png");
    // The link in this text is what linkPreviewFrom reads, with the service's origin passed along.
    const QString blogQuestion = "Has anyone read https://parlino.invalid/blog/welcome yet?";
    const auto question =
        messages::post(core, general, linus, blogQuestion, {}, {},
                       messages::linkPreviewFrom({}, blogQuestion, core.origin()));
    // The fifth argument makes the answer a reply to the question.
    const auto answer =
        messages::post(core, general, demo, "Not yet, will do.", question.value("id").toString());
    // editedAt is simply stamped with the current time; the content is unchanged.
    core.store.messages[answer.value("id").toString()].insert("editedAt", core.clock.nowIso());
    // A role mention uses <@& and the role id.
    const auto ping = messages::post(core, general, grace, "Ping <@&" + moderator + "> for help.");
    // Pinned now, so it is the newest pin ahead of the welcome message (30 minutes ago) and the
    // archive pin.
    core.store.messages[ping.value("id").toString()].insert("pinnedAt", core.clock.nowIso());
    // ship_it's id is kept for the custom reaction on the notes message below.
    const QString shipIt = seed.emoji(lounge, demo, "ship_it", emojiPicture(EmojiMark::Rocket));
    seed.emoji(lounge, demo, "lounge_wave", emojiPicture(EmojiMark::Wave));
    // Attachment rows are stored before the message that carries them is posted.
    const QJsonArray files{seed.attachment(ada, general, "notes.txt",
                                           "Meeting notes\n- ship the client\n", "text/plain")};
    const auto notes = messages::post(core, general, ada, "Notes from today", {}, files);
    seed.reactCustom(notes.value("id").toString(), shipIt, {linus, grace});
    const QJsonArray picture{
        seed.attachment(linus, general, "sunset.png", demoPicture(), "image/png")};
    messages::post(core, general, linus, "The view from the office", {}, picture);
    const auto detective =
        messages::post(core, random, grace, "Debugging is like being a detective.");
    core.store.messages[detective.value("id").toString()].insert("pinnedAt", core.clock.nowIso());

    // Retro Computing: owned by Ada, the demo account is a plain member.
    const QString retro = seed.server("Retro Computing", ada);
    seed.join(retro, demo);
    seed.join(retro, linus);
    const QString talk = seed.category(retro, "Talk", 0);
    const QString chat = seed.channel(retro, talk, "chat", "text", 0);
    seed.channel(retro, talk, "Workbench", "voice", 1);
    messages::post(core, chat, ada, "Post your favourite old machines here.");
    // Offered as an external emoji in the lounge, and in direct messages with the lounge's own.
    seed.emoji(retro, ada, "floppy", emojiPicture(EmojiMark::Floppy));

    // Commands are inserted straight into the store; each names the bot user that handles it.
    const QString commandId = core.store.newId();
    core.store.commands.insert(
        commandId,
        QJsonObject{{"id", commandId},
                    {"name", "roll"},
                    {"description", "Roll a die"},
                    {"botUserId", bot},
                    {"options", QJsonArray{QJsonObject{{"name", "sides"}, {"required", false}}}},
                    {"seq", double(core.store.nextSeq())}});
    // A second bot with a command of the same name: picking one from the list tells them apart.
    const QString luckyRollId = core.store.newId();
    // Same name as the first roll command, but its one option is required.
    core.store.commands.insert(
        luckyRollId,
        QJsonObject{{"id", luckyRollId},
                    {"name", "roll"},
                    {"description", "Roll dice with a lucky streak"},
                    {"botUserId", luckyBot},
                    {"options", QJsonArray{QJsonObject{{"name", "dice"}, {"required", true}}}},
                    {"seq", double(core.store.nextSeq())}});
    // The first bot owns two commands.
    const QString echoId = core.store.newId();
    core.store.commands.insert(
        echoId,
        QJsonObject{{"id", echoId},
                    {"name", "echo"},
                    {"description", "Repeat some text"},
                    {"botUserId", bot},
                    {"options", QJsonArray{QJsonObject{{"name", "text"}, {"required", true}}}},
                    {"seq", double(core.store.nextSeq())}});

    // Requester first: Grace's pending request is incoming for the demo account, the one to
    // Margaret outgoing.
    seed.friends(demo, ada, "accepted");
    seed.friends(linus, demo, "accepted");
    seed.friends(grace, demo, "pending");
    seed.friends(demo, margaret, "pending");

    // The direct conversation between the demo account and Ada.
    const QString direct = conversations::ensureDirect(core, demo, ada);
    // The direct talk is older than the group's, so "the latest conversation" is never a tie.
    for (const auto& [author, words] : {std::pair{ada, QString("Are you coming to the meetup?")},
                                        std::pair{demo, QString("Yes, see you there!")}}) {
        // Both messages and the conversation's updatedAt are set to the same moment, ten minutes
        // ago, overriding whatever post set.
        const QJsonObject posted = conversations::post(core, direct, author, words);
        const QString at = Clock::iso(core.clock.now().addSecs(-600));
        core.store.messages[posted.value("id").toString()].insert("createdAt", at);
        core.store.conversations[direct].insert("updatedAt", at);
    }
    // The group is inserted directly with updatedAt now, and Linus posts in it after that, so it
    // stays newer than the direct talk at ten minutes ago.
    const QString group = core.store.newId();
    core.store.conversations.insert(group, QJsonObject{{"id", group},
                                                       {"type", "group"},
                                                       {"name", "Weekend plans"},
                                                       {"ownerId", demo},
                                                       {"memberIds", QJsonArray{demo, ada, linus}},
                                                       {"createdAt", core.clock.nowIso()},
                                                       {"updatedAt", core.clock.nowIso()},
                                                       {"seq", double(core.store.nextSeq())}});
    conversations::post(core, group, linus, "Hiking on Saturday?");

    // More people for the friends workspace: two more friends, someone who shares no server with
    // the demo account, someone it blocked and someone who turned its friend request down.
    const QString hedy = seed.user("hedy", "Hedy Lamarr", hash, "online");
    const QString alan = seed.user("alan", "Alan Turing", hash, "idle");
    const QString katherine = seed.user("katherine", "Katherine Johnson", hash, "online");
    const QString barbara = seed.user("barbara", "Barbara Liskov", hash, "offline");
    const QString joan = seed.user("joan", "Joan Clarke", hash, "dnd");
    // Hedy joins Retro Computing, so she shares a server with the demo account.
    seed.join(retro, hedy);
    // Her nickname differs from her name only in letter case and accents.
    core.store.members[Store::key(retro, hedy)].insert("nickname", "hédy lamarr");
    // Alan joins the same server.
    seed.join(retro, alan);
    seed.friends(demo, hedy, "accepted");
    seed.friends(alan, demo, "accepted");
    // A rejected request, stored with respondedAt.
    seed.friends(demo, joan, "rejected");
    // Pixel Guild: Hedy's server, which the demo account is not in; her invite opens it.
    const QString guild = seed.server("Pixel Guild", hedy);
    seed.join(guild, alan);
    const QString lobby = seed.category(guild, "Lobby", 0);
    seed.channel(guild, lobby, "welcome", "text", 0, "Pixel art and sprite swaps");
    // The code is returned and embedded in Hedy's message below.
    const QString guildCode = seed.invite(guild, hedy, "pixelguild");

    // A long direct talk with Linus: a week of short notes, so its history pages.
    const QString linusLine = conversations::ensureDirect(core, demo, linus);
    // Hourly notes start one week before now.
    const QDateTime weekAgo = core.clock.now().addDays(-7);
    // 140 notes, one per hour; authors switch every two (Linus for 0-1, demo for 2-3, ...). The
    // last lands 139 hours after the start, about 29 hours ago.
    for (int i = 0; i < 140; ++i) {
        const QString author = (i / 2) % 2 == 0 ? linus : demo;
        seed.history(linusLine, author,
                     QStringLiteral("Build log %1: the nightly run went green").arg(i + 1),
                     weekAgo.addSecs(qint64(i) * 3600));
    }
    // The reply 100 s later quotes this message by id.
    const QString review = seed.history(linusLine, linus, "Can you review the patch tonight?",
                                        core.clock.now().addSecs(-1800));
    seed.history(linusLine, demo, "Sure, after dinner.", core.clock.now().addSecs(-1700), review);

    // Hedy invites the demo account to her server; the answer quotes the invite.
    const QString hedyLine = conversations::ensureDirect(core, demo, hedy);
    // The message body is the invite code behind a fixed prefix.
    const QString hedyInvite = seed.history(hedyLine, hedy, "parlino-invite:" + guildCode,
                                            core.clock.now().addSecs(-5400));
    seed.history(hedyLine, demo, "Thanks, joining after work!", core.clock.now().addSecs(-5300),
                 hedyInvite);
    // Still unread, and a little older than the group's latest word.
    const QJsonObject sprites = conversations::post(
        core, hedyLine, hedy, "Bring your best sprites https://example.com/",
        QJsonObject{{"url", "https://example.com/"},
                    {"siteName", "Example"},
                    {"title", "Example Domain"},
                    {"description", "This domain is for use in illustrative examples."}});
    // Backdated to two minutes ago, still older than Linus's group message posted at seeding time.
    core.store.messages[sprites.value("id").toString()].insert(
        "createdAt", Clock::iso(core.clock.now().addSecs(-120)));

    // Katherine is not a friend and shares no server, but wrote once.
    const QString katherineLine = conversations::ensureDirect(core, demo, katherine);
    // Katherine shares no server and no friendship with the demo account; only this conversation
    // links them.
    seed.history(katherineLine, katherine, "Hello! I found you through the meetup page.",
                 core.clock.now().addDays(-2));

    // The blocked person's earlier talk stays; nothing new can be sent.
    const QString barbaraLine = conversations::ensureDirect(core, demo, barbara);
    // The history is written before the block is stored.
    seed.history(barbaraLine, barbara, "Did you see my last message?",
                 core.clock.now().addDays(-4));
    seed.block(demo, barbara);

    // A group without a name: its first three members name it.
    const QString study = seed.group(demo, {demo, ada, linus, hedy, alan});
    // history moves the group's updatedAt from 30 days back to these messages' times; Hedy's, 600
    // s later, ends up latest.
    seed.history(study, alan, "Chapter four for Thursday, everyone?", core.clock.now().addDays(-3));
    seed.history(study, hedy, "Works for me.", core.clock.now().addDays(-3).addSecs(600));

    // --- Friends panel: every relationship a user search shows ---
    // Besides Grace's waiting request (incoming) and the one to Margaret (outgoing), searching
    // "marlow" lists one of each: Iris is a friend who shares no server and has no direct
    // conversation yet, Theo asked the demo account, the demo account asked June, Otto turned its
    // request down (it can be sent again), Rex is blocked, and Nell is a stranger.
    const QString iris = seed.user("iris", "Iris Marlow", hash, "online");
    // Each of these users has the surname Marlow.
    const QString theo = seed.user("theo", "Theo Marlow", hash, "idle");
    const QString june = seed.user("june", "June Marlow", hash, "dnd");
    const QString otto = seed.user("otto", "Otto Marlow", hash, "offline");
    const QString rex = seed.user("rex", "Rex Marlow", hash, "online");
    seed.user("nell", "Nell Marlow", hash, "idle");
    // Iris asked first and was accepted.
    seed.friends(iris, demo, "accepted");
    seed.friends(theo, demo, "pending");
    seed.friends(demo, june, "pending");
    seed.friends(demo, otto, "rejected");
    // The same row shape as Seeder::block, written through core.store directly.
    core.store.blocks.insert(Store::key(demo, rex),
                             QJsonObject{{"blockerId", demo},
                                         {"blockedId", rex},
                                         {"blockedAt", core.clock.nowIso()},
                                         {"seq", double(core.store.nextSeq())}});
    // --- end of the friends panel's demo data ---

    return DemoAccount{"demo", password};
}

// Adds count generated members to an existing server, plus four hoisted role groups. It returns
// false with a message in error when error is non-null and the server is unknown. A count of zero
// or less still creates the four roles.
bool populateServer(Core& core, const QString& serverId, int count, QString* error)
{
    // Checked first, so an unknown id adds no rows at all.
    if (!core.server(serverId)) {
        if (error)
            *error = QStringLiteral("unknown server '%1'").arg(serverId);
        return false;
    }
    // From here every step succeeds; no failures are reported.
    Seeder seed(core);
    // Hoisted roles of their own, so that a large list has groups above online and offline. The
    // prefix keeps usernames unique when a server is grown twice.
    const QString prefix = QString::number(core.store.nextSeq());
    // Positions 40 down to 10; the first three are listed separately.
    const QStringList roleIds = {
        seed.role(serverId, "Hosts", {}, 40, "#f59e0b", true),
        seed.role(serverId, "Guides", {}, 30, "#38bdf8", true),
        seed.role(serverId, "Makers", {}, 20, "#a78bfa", true),
        seed.role(serverId, "Regulars", {}, 10, "#34d399", false),
    };
    // 18 first names cycle each member; the surname advances every 18 members, giving 216
    // combinations before a repeat. The number suffix keeps each display name distinct.
    static const char* const first[] = {"Ada",   "Bora", "Cem",  "Deniz", "Elif",   "Efe",
                                        "Lale",  "Mert", "Nora", "Oya",   "Pelin",  "Rüzgar",
                                        "Selin", "Tuna", "Umut", "Yusuf", "Zeynep", "Ömer"};
    static const char* const last[] = {"Aksoy", "Berk", "Çelik",  "Demir", "Erdem", "Güneş",
                                       "Kaya",  "Koç",  "Öztürk", "Polat", "Şahin", "Yıldız"};
    static const char* const statuses[] = {"online", "offline", "idle",  "offline",
                                           "dnd",    "offline", "online"};
    // One hash for all generated users; the password it came from is not kept.
    const QString hash = crypto::hashPassword(crypto::randomToken(12));
    for (int i = 0; i < count; ++i) {
        // For i = 20: first[20 % 18] = "Cem", last[(20 / 18) % 12] = "Berk", giving "Cem Berk 21".
        const QString name = QString::fromUtf8(first[i % std::size(first)]) + " " +
                             QString::fromUtf8(last[(i / std::size(first)) % std::size(last)]) +
                             " " + QString::number(i + 1);
        const QString username = "crowd_" + prefix + "_" + QString::number(i + 1);
        // Every 97th member (i = 96, 193, ...) is a bot and so gets an empty password hash.
        const bool bot = i % 97 == 96;
        // Statuses cycle with period seven, three of them offline.
        const QString userId =
            seed.user(username, name, hash, statuses[i % std::size(statuses)], bot);
        // Role groups overlap: i = 0 gets all four, i = 60 gets Guides and Regulars, i = 26 only
        // Makers, and about two thirds of members get none.
        QStringList held;
        if (i % 50 == 0)
            held << roleIds.at(0);
        if (i % 20 == 0)
            held << roleIds.at(1);
        if (i % 13 == 0)
            held << roleIds.at(2);
        if (i % 3 == 0)
            held << roleIds.at(3);
        seed.join(serverId, userId, held);
        // Every eleventh member gets a nickname of its display name with a tilde in front.
        if (i % 11 == 0)
            core.store.members[Store::key(serverId, userId)].insert("nickname", "~" + name);
    }
    return true;
}

} // namespace ls
