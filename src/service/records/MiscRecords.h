#pragma once

// Wire records of commands, custom emoji, uploads and the legal catalogue.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::service {

struct SlashCommandOption
{
    QString name;
    bool required = false;

    static SlashCommandOption fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const SlashCommandOption&, const SlashCommandOption&) = default;
};

struct SlashCommand
{
    QString id;
    QString name; // without the slash
    QString description;
    QString botDisplayName;
    std::optional<QString> botAvatarUrl;
    QList<SlashCommandOption> options;

    static SlashCommand fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const SlashCommand&, const SlashCommand&) = default;
};

struct CustomEmoji
{
    QString id;
    QString name;
    QString imageUrl;
    bool isAnimated = false;
    bool isExternal = false;
    std::optional<QString> sourceServerName;

    static CustomEmoji fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const CustomEmoji&, const CustomEmoji&) = default;
};

struct UploadSession
{
    QString uploadUrl;
    QJsonObject fields; // form fields sent before the file
    QString objectKey;
    std::optional<QString> publicUrl;

    static UploadSession fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const UploadSession&, const UploadSession&) = default;
};

// The notification center's three answers as sent; the notification store reads them with its own
// tolerant rules.
struct NotificationCenterAnswers
{
    QJsonValue notifications;
    QJsonValue unreadCount;
    QJsonValue channelTagCounts;
};

struct AcceptedLegalDocument
{
    QString slug;
    QString version;

    static AcceptedLegalDocument fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const AcceptedLegalDocument&, const AcceptedLegalDocument&) = default;
};

// The documents stay as sent; the sign-in view reads them.
struct LegalCatalog
{
    QList<QJsonObject> documents;

    static LegalCatalog fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    friend bool operator==(const LegalCatalog&, const LegalCatalog&) = default;
};
} // namespace parlino::service
