#include "core/Core.h"

namespace ls {

namespace {
constexpr qint64 kRefreshLifetimeSeconds = 30LL * 24 * 3600;
constexpr qint64 kHandoffLifetimeSeconds = 300;
} // namespace

Core::Core(ServiceOptions options)
    : m_options(std::move(options))
    , m_signer(m_options.signingKey.isEmpty() ? std::make_unique<Signer>()
                                              : std::make_unique<Signer>(m_options.signingKey))
{
    m_options.signingKey.fill('\0');
    m_options.signingKey.clear();
}

QString Core::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_options.port);
}

QJsonObject Core::issueSession(const QString& userId, const QString& familyId)
{
    const qint64 now = clock.nowSeconds();
    const QJsonObject claims{{"sub", userId},
                             {"iat", double(now)},
                             {"exp", double(now + m_options.tokenLifetimeSeconds)},
                             {"gen", double(m_tokenGeneration)},
                             {"jti", crypto::randomToken(12)}};
    const QString refreshToken = crypto::randomToken();
    const QString family = familyId.isEmpty() ? store.newId() : familyId;
    store.sessions.insert(crypto::digest(refreshToken),
                          QJsonObject{{"userId", userId},
                                      {"familyId", family},
                                      {"createdAt", clock.nowIso()},
                                      {"expiresAt", double(now + kRefreshLifetimeSeconds)},
                                      {"seq", double(store.nextSeq())}});
    return QJsonObject{{"accessToken", m_signer->signJwt(claims)},
                       {"refreshToken", refreshToken},
                       {"user", currentUserJson(userId)}};
}

QString Core::authenticate(const QString& accessToken) const
{
    const auto claims = m_signer->verifyJwt(accessToken);
    if (!claims)
        return {};
    const QJsonValue exp = claims->value("exp");
    if (!exp.isDouble() || exp.toDouble() <= double(clock.nowSeconds()))
        return {};
    if (claims->value("gen").toDouble() < double(m_tokenGeneration))
        return {};
    const QString userId = claims->value("sub").toString();
    if (!user(userId))
        return {};
    return userId;
}

QString Core::createHandoffCode(const QString& userId)
{
    const QString code = crypto::randomToken(24);
    store.handoffs.insert(
        crypto::digest(code),
        QJsonObject{{"userId", userId},
                    {"expiresAt", double(clock.nowSeconds() + kHandoffLifetimeSeconds)},
                    {"seq", double(store.nextSeq())}});
    return code;
}

const QJsonObject* Core::user(const QString& id) const
{
    auto it = store.users.constFind(id);
    return it == store.users.cend() ? nullptr : &it.value();
}

const QJsonObject* Core::server(const QString& id) const
{
    auto it = store.servers.constFind(id);
    return it == store.servers.cend() ? nullptr : &it.value();
}

const QJsonObject* Core::channel(const QString& id) const
{
    auto it = store.channels.constFind(id);
    return it == store.channels.cend() ? nullptr : &it.value();
}

const QJsonObject* Core::message(const QString& id) const
{
    auto it = store.messages.constFind(id);
    return it == store.messages.cend() ? nullptr : &it.value();
}

const QJsonObject* Core::member(const QString& serverId, const QString& userId) const
{
    auto it = store.members.constFind(Store::key(serverId, userId));
    return it == store.members.cend() ? nullptr : &it.value();
}

QJsonObject* Core::mutableMember(const QString& serverId, const QString& userId)
{
    auto it = store.members.find(Store::key(serverId, userId));
    return it == store.members.end() ? nullptr : &it.value();
}

const QJsonObject* Core::conversation(const QString& id) const
{
    auto it = store.conversations.constFind(id);
    return it == store.conversations.cend() ? nullptr : &it.value();
}

std::vector<QJsonObject> Core::membersOf(const QString& serverId) const
{
    return Store::select(store.members, [&](const QJsonObject& m) {
        return m.value("serverId").toString() == serverId;
    });
}

std::vector<QJsonObject> Core::channelsOf(const QString& serverId) const
{
    auto rows = Store::select(store.channels, [&](const QJsonObject& c) {
        return c.value("serverId").toString() == serverId;
    });
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("position").toInt() < b.value("position").toInt();
    });
    return rows;
}

std::vector<QJsonObject> Core::rolesOf(const QString& serverId) const
{
    auto rows = Store::select(store.roles, [&](const QJsonObject& r) {
        return r.value("serverId").toString() == serverId;
    });
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("position").toInt() > b.value("position").toInt();
    });
    return rows;
}

QStringList Core::serverIdsOf(const QString& userId) const
{
    QStringList ids;
    for (const QJsonObject& m : Store::select(store.members, [&](const QJsonObject& row) {
             return row.value("userId").toString() == userId;
         }))
        ids << m.value("serverId").toString();
    return ids;
}

QString Core::defaultRoleId(const QString& serverId) const
{
    for (const QJsonObject& role : store.roles) {
        if (role.value("serverId").toString() == serverId && role.value("isSystemDefault").toBool())
            return role.value("id").toString();
    }
    return {};
}

bool Core::isBlockedEitherWay(const QString& a, const QString& b) const
{
    return store.blocks.contains(Store::key(a, b)) || store.blocks.contains(Store::key(b, a));
}

bool Core::areFriends(const QString& a, const QString& b) const
{
    for (const QJsonObject& f : store.friendships) {
        if (f.value("status").toString() != "accepted")
            continue;
        const QString r = f.value("requesterId").toString();
        const QString t = f.value("addresseeId").toString();
        if ((r == a && t == b) || (r == b && t == a))
            return true;
    }
    return false;
}

QStringList Core::friendIdsOf(const QString& userId) const
{
    QStringList ids;
    for (const QJsonObject& f : store.friendships) {
        if (f.value("status").toString() != "accepted")
            continue;
        if (f.value("requesterId").toString() == userId)
            ids << f.value("addresseeId").toString();
        else if (f.value("addresseeId").toString() == userId)
            ids << f.value("requesterId").toString();
    }
    return ids;
}

bool Core::isTimedOut(const QJsonObject& member) const
{
    const QString until = member.value("timedOutUntil").toString();
    if (until.isEmpty())
        return false;
    return QDateTime::fromString(until, Qt::ISODateWithMs) > clock.now();
}

QString Core::findDirectConversation(const QString& a, const QString& b) const
{
    for (const QJsonObject& c : store.conversations) {
        if (c.value("type").toString() != "direct")
            continue;
        const QJsonArray ids = c.value("memberIds").toArray();
        if (ids.size() == 2 && ids.contains(a) && ids.contains(b))
            return c.value("id").toString();
    }
    return {};
}

} // namespace ls
