/*
 * Implements the public account routes (register, login, handoff exchange and token refresh) and
 * the legal document catalog. Users live as JSON objects in core.store.users, and each successful
 * route returns whatever core.issueSession produces. Handoff codes and refresh tokens are looked
 * up by their crypto::digest, never by the raw value. Refresh marks each token used, and a used
 * token that comes back ends its whole session family. Registration checks the required agreements
 * against legalDocuments().
 */
#include "core/Core.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <QRegularExpression>

namespace ls {

namespace {
// One 403 reply is shared by every route that turns away a platform-banned user.
Reply platformBanned()
{
    return Reply::error(403, "auth.platform_banned", "This account is restricted platform-wide.");
}

const QJsonObject* findByIdentifier(const Core& core, const QString& identifier)
{
    const QString wanted = identifier.trimmed().toLower();
    for (const QJsonObject& u : core.store.users) {
        if (u.value("username").toString() == wanted ||
            u.value("email").toString().toLower() == wanted)
            return &u;
    }
    return nullptr;
}

Reply registerUser(Core& core, Request& request)
{
    BodyReader in(request.body);
    const QJsonValue usernameValue = request.body.value("username");
    // The username is trimmed and lowercased before the pattern check, so " Bob_1" is stored as
    // "bob_1". A value that is not a JSON string fails even if it would convert to a valid name.
    const QString username = usernameValue.toString().trimmed().toLower();
    static const QRegularExpression kUsername("^[a-z0-9_.]{3,32}$");
    if (!usernameValue.isString() || !kUsername.match(username).hasMatch())
        return Reply::error(400, "auth.username_invalid", "The username does not meet the rules.");
    // Errors from BodyReader are only checked after the password check, so a bad displayName or
    // acceptedLegalDocuments is reported only once username, email and password pass.
    const auto displayName = in.optionalText("displayName", 64);
    const QJsonValue emailValue = request.body.value("email");
    const QString email = emailValue.toString().trimmed();
    static const QRegularExpression kEmail("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$");
    // The email pattern needs exactly one @ and a dot after it, with no whitespace, and the
    // address can be at most 254 characters.
    if (!emailValue.isString() || email.size() > 254 || !kEmail.match(email).hasMatch())
        return Reply::error(400, "auth.email_invalid", "Enter a valid email address.");
    const QJsonValue passwordValue = request.body.value("password");
    // The length is counted in UTF-16 code units, so the accepted range of 8 to 256 applies to
    // QString::size().
    if (!passwordValue.isString() || passwordValue.toString().size() < 8 ||
        passwordValue.toString().size() > 256)
        return errors::badField("password", "8 to 256 characters");
    const QJsonArray accepted = in.objectList("acceptedLegalDocuments", false);
    if (in.failed())
        return in.error();
    // Each required document must be accepted with both its slug and its current version.
    // Accepting terms-of-service at an older version still fails with that slug named in the
    // error.
    for (const QJsonValue& value : legalDocuments()) {
        const QJsonObject document = value.toObject();
        if (!document.value("requiredForRegistration").toBool())
            continue;
        const bool found = std::any_of(accepted.begin(), accepted.end(), [&](const QJsonValue& a) {
            return a.toObject().value("slug") == document.value("slug") &&
                   a.toObject().value("version") == document.value("version");
        });
        if (!found) {
            return Reply::error(400, "auth.legal_documents_required",
                                "You must accept the required agreements to register.",
                                QJsonObject{{"slug", document.value("slug")}});
        }
    }
    // Usernames are compared exactly, which works because they are stored lowercased, while emails
    // are compared case-insensitively. A user that matches both reports the username conflict
    // first.
    for (const QJsonObject& u : core.store.users) {
        if (u.value("username").toString() == username)
            return Reply::error(409, "auth.username_taken", "That username is already taken.");
        if (u.value("email").toString().compare(email, Qt::CaseInsensitive) == 0)
            return Reply::error(409, "auth.email_taken", "That email address is already in use.");
    }
    const QString id = core.store.newId();
    core.store.users.insert(
        id, QJsonObject{
                {"id", id},
                {"username", username},
                {"displayName", displayName && !displayName->isEmpty() ? *displayName : username},
                {"email", email},
                {"passwordHash", crypto::hashPassword(passwordValue.toString())},
                {"status", "online"},
                {"allowDirectMessagesFromNonFriends", true},
                {"acceptedLegalDocuments", accepted},
                {"createdAt", core.clock.nowIso()},
                {"seq", double(core.store.nextSeq())}});
    // The new user is signed in at once with a fresh session.
    return Reply::json(core.issueSession(id));
}

Reply login(Core& core, Request& request)
{
    const QJsonValue identifier = request.body.value("identifier");
    if (!identifier.isString() || identifier.toString().trimmed().isEmpty())
        return Reply::error(400, "auth.credential_required", "Username or email is required.");
    const QJsonValue password = request.body.value("password");
    const QJsonObject* u = findByIdentifier(core, identifier.toString());
    // A missing user, a password that is not a string and a wrong password all give the same 401
    // reply, so the reply does not show which part failed. The ban is checked only after the
    // password matches.
    if (!password.isString() || !u ||
        !crypto::checkPassword(u->value("passwordHash").toString(), password.toString()))
        return Reply::error(401, "auth.invalid_credentials",
                            "The username or password is incorrect.");
    if (u->value("platformBanned").toBool())
        return platformBanned();
    return Reply::json(core.issueSession(u->value("id").toString()));
}

Reply exchangeHandoff(Core& core, Request& request)
{
    const QJsonValue code = request.body.value("code");
    if (!code.isString() || code.toString().trimmed().isEmpty())
        return Reply::error(400, "auth.handoff_code_required", "A handoff code is required.");
    // Codes are stored under the digest of the trimmed code. take() removes the entry before any
    // check, so a code works at most once, even when it turns out expired or its user is gone.
    const QString key = crypto::digest(code.toString().trimmed());
    const QJsonObject handoff = core.store.handoffs.take(key);
    // expiresAt is in seconds, and a code whose expiry equals the current second is already
    // treated as expired.
    if (handoff.isEmpty() ||
        handoff.value("expiresAt").toDouble() <= double(core.clock.nowSeconds()))
        return Reply::error(400, "auth.handoff_code_invalid",
                            "The handoff link is invalid or has expired.");
    const QJsonObject* u = core.user(handoff.value("userId").toString());
    if (!u)
        return Reply::error(400, "auth.session_user_unavailable",
                            "The session owner could not be loaded.");
    if (u->value("platformBanned").toBool())
        return platformBanned();
    return Reply::json(core.issueSession(u->value("id").toString()));
}

Reply refresh(Core& core, Request& request)
{
    const QJsonValue token = request.body.value("token");
    // Every problem with the token itself gives this one reply, so a caller cannot tell an unknown
    // token from a reused or expired one.
    const Reply invalid =
        Reply::error(401, "auth.refresh_token_invalid", "The refresh token is invalid.");
    if (!token.isString() || token.toString().isEmpty())
        return invalid;
    const QString key = crypto::digest(token.toString());
    auto it = core.store.sessions.find(key);
    if (it == core.store.sessions.end())
        return invalid;
    const QJsonObject session = it.value();
    const QString familyId = session.value("familyId").toString();
    if (session.contains("usedAt")) {
        // A rotated token came back: someone holds a copy, so the whole family ends.
        for (auto s = core.store.sessions.begin(); s != core.store.sessions.end();) {
            if (s.value().value("familyId").toString() == familyId)
                s = core.store.sessions.erase(s);
            else
                ++s;
        }
        // Erasing sessions changes stored state, so core.changed() is called even though the reply
        // is a failure.
        core.changed();
        return invalid;
    }
    // An expired token stays in the store and is not marked used.
    if (session.value("expiresAt").toDouble() <= double(core.clock.nowSeconds()))
        return invalid;
    const QJsonObject* u = core.user(session.value("userId").toString());
    if (!u)
        return Reply::error(401, "auth.session_user_unavailable",
                            "The session owner could not be loaded.");
    // Bot sessions are refused before usedAt is set, so the token is not consumed by this attempt.
    if (u->value("isBot").toBool())
        return Reply::error(400, "auth.refresh_bot_unsupported",
                            "Bot sessions cannot be refreshed.");
    if (u->value("platformBanned").toBool())
        return platformBanned();
    // The old token is marked used and the new session joins the same family. Presenting this old
    // token again then takes the reuse branch above and ends the family.
    it.value().insert("usedAt", core.clock.nowIso());
    return Reply::json(core.issueSession(u->value("id").toString(), familyId));
}
} // namespace

// All four routes are registered with Public access, since they are the ways to obtain a session
// in the first place.
void registerAuthRoutes(Router& api, Core& core)
{
    using A = Router::Access;
    api.add(
        "POST", "/auth/register", [&core](Request& r) { return registerUser(core, r); }, A::Public);
    api.add(
        "POST", "/auth/login", [&core](Request& r) { return login(core, r); }, A::Public);
    api.add(
        "POST", "/auth/handoff/exchange", [&core](Request& r) { return exchangeHandoff(core, r); },
        A::Public);
    api.add(
        "POST", "/auth/refresh", [&core](Request& r) { return refresh(core, r); }, A::Public);
}

// Returns a fixed catalog. The first two documents are requiredForRegistration, so registerUser
// needs both accepted at their listed versions, while the community guidelines are optional.
QJsonArray legalDocuments()
{
    // Each section carries its paragraphs and an empty bullets array.
    auto section = [](const QString& title, const QStringList& paragraphs) {
        return QJsonObject{{"title", title},
                           {"paragraphs", QJsonArray::fromStringList(paragraphs)},
                           {"bullets", QJsonArray()}};
    };
    return QJsonArray{
        QJsonObject{{"slug", "terms-of-service"},
                    {"version", "2026-01-01"},
                    {"title", "Terms of Service"},
                    {"summary", "The rules for using Parlino."},
                    {"eyebrow", "Legal"},
                    {"updatedAt", "2026-01-01T00:00:00.000Z"},
                    {"requiredForRegistration", true},
                    {"sections",
                     QJsonArray{section("Use of the service", {"Be kind and follow the law."})}}},
        QJsonObject{
            {"slug", "privacy-policy"},
            {"version", "2026-01-01"},
            {"title", "Privacy Policy"},
            {"summary", "What we store and why."},
            {"eyebrow", "Legal"},
            {"updatedAt", "2026-01-01T00:00:00.000Z"},
            {"requiredForRegistration", true},
            {"sections", QJsonArray{section("Data we keep", {"Your account and your messages."})}}},
        QJsonObject{{"slug", "community-guidelines"},
                    {"version", "2025-06-01"},
                    {"title", "Community Guidelines"},
                    {"summary", "How we keep communities healthy."},
                    {"eyebrow", "Community"},
                    {"updatedAt", "2025-06-01T00:00:00.000Z"},
                    {"requiredForRegistration", false},
                    {"sections", QJsonArray{section("Respect", {"No harassment."})}}}};
}

// The Core argument goes unused because the catalog is fixed and does not depend on stored state.
void registerLegalRoutes(Router& api, Core&)
{
    api.add(
        "GET", "/legal/catalog",
        [](Request&) {
            return Reply::json(QJsonObject{{"documents", legalDocuments()}});
        },
        Router::Access::Public);
}

} // namespace ls
