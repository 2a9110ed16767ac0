/*
 * Table-driven checks of the sign-in form's free functions: the username pattern, lower-casing and
 * length limits, the e-mail shape, and which field errors each mode reports. Every case calls a
 * function directly, with no service, model or QML involved.
 */
#include "views/auth/SignInForm.h"

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace parlino::views;

// The table fixes the rule: lower-case letters, digits and single '.', '-' or '_' separators, no
// separator at either end, and 3 to 32 characters. Upper case, spaces and newlines are rejected.
TEST(SignInForm, UsernamesFollowThePattern)
{
    const struct
    {
        const char* username;
        bool valid;
    } cases[] = {
        {"a.b-c_d", true},
        {"alex", true},
        {"abc", true},
        {"a1_2", true},
        {"a..b", false},
        {"_ab", false},
        {"ab-", false},
        {"ab", false},
        {"", false},
        {"Alex", false},
        {"al ex", false},
        {"al__ex", false},
        {"abcdefghijklmnopqrstuvwxyz012345", true},   // 32
        {"abcdefghijklmnopqrstuvwxyz0123456", false}, // 33
        {"a\nb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUsername(QString::fromUtf8(c.username)), c.valid) << c.username;
}

TEST(SignInForm, TypedUsernamesAreLowerCasedAndStopAtTheLimit)
{
    EXPECT_EQ(normalizeUsername(QStringLiteral("Alex.B")), u"alex.b");
    // Forty 'A's become thirty-two 'a's, so lowering and the 32-character cut both apply. Display
    // names are cut at 64.
    EXPECT_EQ(normalizeUsername(QString(40, u'A')), QString(32, u'a'));
    EXPECT_EQ(limitDisplayName(QString(70, u'x')).size(), 64);
}

// Surrounding spaces are accepted, while a single-label domain like "localhost" passes and a
// domain starting with '-' fails.
TEST(SignInForm, EmailAddressesAreCheckedLikeAnEmailInput)
{
    const struct
    {
        const char* email;
        bool valid;
    } cases[] = {
        {"alex@example.com", true},
        {"a.b+c@mail.example.org", true},
        {" alex@example.com ", true},
        {"alex@localhost", true},
        {"alex", false},
        {"alex@", false},
        {"@example.com", false},
        {"alex@exa mple.com", false},
        {"alex@-example.com", false},
        {"", false},
        {"alex@@example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidEmail(QString::fromUtf8(c.email)), c.valid) << c.email;
}

// Errors come back as username, email, identifier and password. Sign-in checks only identifier and
// password: a blank identifier needs a credential, and a 7-character password fails where 8
// passes. Registration checks username, email and password.
TEST(SignInForm, OnlyTheFieldsOfTheModeAreChecked)
{
    const QString credential = QStringLiteral("errors.api.auth.credential_required");
    const QString usernameRule = QStringLiteral("errors.api.auth.username_invalid");
    const QString emailRule = QStringLiteral("errors.api.auth.email_invalid");
    const QString passwordRule = QStringLiteral("login.placeholder.passwordRegister");
    const struct
    {
        SignInMode mode;
        SignInFields fields;
        SignInFieldErrors expected;
    } cases[] = {
        {SignInMode::SignIn, {}, {{}, {}, credential, passwordRule}},
        {SignInMode::SignIn,
         {.identifier = "  ", .password = "1234567"},
         {{}, {}, credential, passwordRule}},
        {SignInMode::SignIn, {.identifier = "alex", .password = "12345678"}, {}},
        // Registration fields play no part in signing in, and the other way round.
        {SignInMode::SignIn, {.username = "_x", .identifier = "a", .password = "12345678"}, {}},
        {SignInMode::Register, {}, {usernameRule, emailRule, {}, passwordRule}},
        {SignInMode::Register,
         {.username = "alex", .email = "alex@example.com", .password = "12345678"},
         {}},
        {SignInMode::Register,
         {.username = "ab-", .email = "alex@", .identifier = "", .password = "12345678"},
         {usernameRule, emailRule, {}, {}}},
    };
    for (const auto& c : cases) {
        const SignInFieldErrors errors = validateSignInFields(c.mode, c.fields);
        EXPECT_EQ(errors.username, c.expected.username);
        EXPECT_EQ(errors.email, c.expected.email);
        EXPECT_EQ(errors.identifier, c.expected.identifier);
        EXPECT_EQ(errors.password, c.expected.password);
    }
}
