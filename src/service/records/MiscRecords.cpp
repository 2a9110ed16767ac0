#include "service/records/MiscRecords.h"

#include "service/records/JsonFields.h"

namespace parlino::service {

using json::field;

namespace {
constexpr auto kSlashCommandOption = std::tuple{
    field("name", &SlashCommandOption::name),
    field("required", &SlashCommandOption::required),
};

constexpr auto kSlashCommand = std::tuple{
    field("id", &SlashCommand::id),
    field("name", &SlashCommand::name),
    field("description", &SlashCommand::description),
    field("botDisplayName", &SlashCommand::botDisplayName),
    field("botAvatarUrl", &SlashCommand::botAvatarUrl),
    field("options", &SlashCommand::options),
};

constexpr auto kCustomEmoji = std::tuple{
    field("id", &CustomEmoji::id),
    field("name", &CustomEmoji::name),
    field("imageUrl", &CustomEmoji::imageUrl),
    field("isAnimated", &CustomEmoji::isAnimated),
    field("isExternal", &CustomEmoji::isExternal),
    field("sourceServerName", &CustomEmoji::sourceServerName),
};

constexpr auto kUploadSession = std::tuple{
    field("uploadUrl", &UploadSession::uploadUrl),
    field("fields", &UploadSession::fields),
    field("objectKey", &UploadSession::objectKey),
    field("publicUrl", &UploadSession::publicUrl),
};

constexpr auto kAcceptedLegalDocument = std::tuple{
    field("slug", &AcceptedLegalDocument::slug),
    field("version", &AcceptedLegalDocument::version),
};

constexpr auto kLegalCatalog = std::tuple{
    field("documents", &LegalCatalog::documents),
};
} // namespace

SlashCommandOption SlashCommandOption::fromJson(const QJsonValue& value)
{
    return json::readRecord<SlashCommandOption>(value, kSlashCommandOption);
}
QJsonObject SlashCommandOption::toJson() const
{
    return json::writeRecord(*this, kSlashCommandOption);
}

SlashCommand SlashCommand::fromJson(const QJsonValue& value)
{
    return json::readRecord<SlashCommand>(value, kSlashCommand);
}
QJsonObject SlashCommand::toJson() const
{
    return json::writeRecord(*this, kSlashCommand);
}

CustomEmoji CustomEmoji::fromJson(const QJsonValue& value)
{
    return json::readRecord<CustomEmoji>(value, kCustomEmoji);
}
QJsonObject CustomEmoji::toJson() const
{
    return json::writeRecord(*this, kCustomEmoji);
}

UploadSession UploadSession::fromJson(const QJsonValue& value)
{
    return json::readRecord<UploadSession>(value, kUploadSession);
}
QJsonObject UploadSession::toJson() const
{
    return json::writeRecord(*this, kUploadSession);
}

AcceptedLegalDocument AcceptedLegalDocument::fromJson(const QJsonValue& value)
{
    return json::readRecord<AcceptedLegalDocument>(value, kAcceptedLegalDocument);
}
QJsonObject AcceptedLegalDocument::toJson() const
{
    return json::writeRecord(*this, kAcceptedLegalDocument);
}

LegalCatalog LegalCatalog::fromJson(const QJsonValue& value)
{
    return json::readRecord<LegalCatalog>(value, kLegalCatalog);
}
QJsonObject LegalCatalog::toJson() const
{
    return json::writeRecord(*this, kLegalCatalog);
}
} // namespace parlino::service
