#include "views/reactions/EmojiPickerModel.h"

#include "views/reactions/EmojiCatalog.h"

namespace parlino::views {

QStringList EmojiPickerModel::builtIn()
{
    return builtInEmoji();
}

QVariantList EmojiPickerModel::customEmojis() const
{
    QVariantList list;
    list.reserve(m_emojis.size());
    for (const service::CustomEmoji& emoji : m_emojis) {
        const QString source = emoji.sourceServerName.value_or(QString());
        const bool external = emoji.isExternal && !source.isEmpty();
        list.append(QVariantMap{
            {QStringLiteral("id"), emoji.id},
            {QStringLiteral("name"), emoji.name},
            {QStringLiteral("imageUrl"), emoji.imageUrl},
            {QStringLiteral("isExternal"), emoji.isExternal},
            {QStringLiteral("sourceServerName"), source},
            {QStringLiteral("tooltip"),
             external ? emoji.name + QStringLiteral(" • ") + source : emoji.name},
        });
    }
    return list;
}

std::optional<service::CustomEmoji> EmojiPickerModel::emoji(const QString& emojiId) const
{
    for (const service::CustomEmoji& emoji : m_emojis) {
        if (emoji.id == emojiId)
            return emoji;
    }
    return std::nullopt;
}

void EmojiPickerModel::resetSource(bool hasSource)
{
    m_hasSource = hasSource;
    m_loading = false;
    m_emojis.clear();
    emit changed();
}

void EmojiPickerModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit changed();
}

void EmojiPickerModel::setEmojis(QList<service::CustomEmoji> emojis)
{
    m_emojis = std::move(emojis);
    m_loading = false;
    emit changed();
}

} // namespace parlino::views
