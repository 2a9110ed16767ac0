/*
 * Implements the form's field rules as plain functions: input limits for username and display
 * name, pattern checks for username and e-mail, and a validator that gives one dictionary key per
 * failing field of the current mode.
 */
#include "views/auth/SignInForm.h"

#include <QRegularExpression>

namespace parlino::views {

QString normalizeUsername(const QString& typed)
{
    // Cuts before lowering, so a 40-character entry keeps its first 32 characters.
    return typed.left(kUsernameMaxLength).toLower();
}

QString limitDisplayName(const QString& typed)
{
    return typed.left(kDisplayNameMaxLength);
}

bool isValidUsername(const QString& username)
{
    static const QRegularExpression kPattern(
        QStringLiteral(R"(\A[a-z0-9]+(?:[._-]?[a-z0-9]+)*\z)"));
    // Length is checked besides the pattern: "ab" matches but is too short, while "a..b" and "a."
    // fail because a separator must sit between two alphanumeric runs.
    return username.size() >= kUsernameMinLength && username.size() <= kUsernameMaxLength &&
           kPattern.match(username).hasMatch();
}

bool isValidEmail(const QString& email)
{
    // The rule e-mail inputs apply: a local part of the permitted characters, then host labels of
    // letters, digits and inner hyphens, at most 63 characters each.
    static const QRegularExpression kPattern(QStringLiteral(
        R"(\A[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)"
        R"((?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*\z)"));
    // Blanks around the address are ignored, matching the trimmed address the view model sends.
    return kPattern.match(email.trimmed()).hasMatch();
}

SignInFieldErrors validateSignInFields(SignInMode mode, const SignInFields& fields)
{
    SignInFieldErrors errors;
    // The password is checked in both modes, before the mode decides which other fields count.
    if (fields.password.size() < kPasswordMinLength)
        errors.password = QStringLiteral("login.placeholder.passwordRegister");
    if (mode == SignInMode::SignIn) {
        if (fields.identifier.trimmed().isEmpty())
            errors.identifier = QStringLiteral("errors.api.auth.credential_required");
        return errors;
    }
    if (!isValidUsername(fields.username))
        errors.username = QStringLiteral("errors.api.auth.username_invalid");
    if (!isValidEmail(fields.email))
        errors.email = QStringLiteral("errors.api.auth.email_invalid");
    return errors;
}

} // namespace parlino::views
