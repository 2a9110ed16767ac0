#include "views/reactions/EmojiCatalog.h"

namespace parlino::views {

QStringList builtInEmoji()
{
    static const QStringList emoji = [] {
        QStringList list;
        list.reserve(qsizetype(kBuiltInEmoji.size()));
        for (const char32_t codePoint : kBuiltInEmoji)
            list.append(QString::fromUcs4(&codePoint, 1));
        return list;
    }();
    return emoji;
}

} // namespace parlino::views
