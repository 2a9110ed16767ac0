#pragma once

// The sign-in form's field rules, kept apart from the view model so that they are plain
// functions over texts.

#include <QString>

namespace parlino::views {

enum class SignInMode { SignIn, Register };

struct SignInFields
{
    QString username;
    QString displayName;
    QString email;
    QString identifier;
    QString password;
};

// Dictionary keys of the messages shown under fields that block submission; empty when the
// field is fine. The display name has no message: its input takes at most 64 characters.
struct SignInFieldErrors
{
    QString username;
    QString email;
    QString identifier;
    QString password;

    bool any() const
    {
        return !username.isEmpty() || !email.isEmpty() || !identifier.isEmpty() ||
               !password.isEmpty();
    }
    friend bool operator==(const SignInFieldErrors&, const SignInFieldErrors&) = default;
};

inline constexpr int kUsernameMinLength = 3;
inline constexpr int kUsernameMaxLength = 32;
inline constexpr int kDisplayNameMaxLength = 64;
inline constexpr int kPasswordMinLength = 8;

// Lower-cases as typed, so "Alex.B" is kept as "alex.b"; inputs stop at their maximum length.
QString normalizeUsername(const QString& typed);
QString limitDisplayName(const QString& typed);
// 3 to 32 characters matching the whole of [a-z0-9]+([._-]?[a-z0-9]+)*.
bool isValidUsername(const QString& username);
// The address an e-mail input accepts (after dropping blanks around it).
bool isValidEmail(const QString& email);
// Only the fields the mode shows are checked.
SignInFieldErrors validateSignInFields(SignInMode mode, const SignInFields& fields);

} // namespace parlino::views
