#pragma once

// What a reaction picker lists: the built-in emoji and the custom ones of its source, which a
// reaction bar loads when the picker opens.

#include "service/records/MiscRecords.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class EmojiPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("EmojiPickerModel belongs to a reaction bar")
    Q_PROPERTY(QStringList builtIn READ builtIn CONSTANT)
    Q_PROPERTY(bool hasCustomSource READ hasCustomSource NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Each: id, name, imageUrl, isExternal, sourceServerName, tooltip.
    Q_PROPERTY(QVariantList customEmojis READ customEmojis NOTIFY changed)

public:
    using QObject::QObject;

    static QStringList builtIn();
    bool hasCustomSource() const { return m_hasSource; }
    bool loading() const { return m_loading; }
    QVariantList customEmojis() const;

    const QList<service::CustomEmoji>& emojis() const { return m_emojis; }
    std::optional<service::CustomEmoji> emoji(const QString& emojiId) const;

    // A new source: whatever was listed belongs to the old one.
    void resetSource(bool hasSource);
    void setLoading(bool loading);
    void setEmojis(QList<service::CustomEmoji> emojis);

signals:
    void changed();

private:
    bool m_hasSource = false;
    bool m_loading = false;
    QList<service::CustomEmoji> m_emojis;
};

} // namespace parlino::views
