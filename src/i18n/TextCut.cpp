#include "i18n/TextCut.h"

namespace parlino::i18n {

QString leftWhole(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    if (count >= text.size())
        return text;
    if (text.at(count - 1).isHighSurrogate() && text.at(count).isLowSurrogate())
        --count;
    return text.left(count);
}

QString shortened(const QString& text, qsizetype limit, qsizetype keep, QStringView tail)
{
    if (text.size() <= limit)
        return text;
    QString cut = leftWhole(text, keep);
    cut.append(tail);
    return cut;
}

} // namespace parlino::i18n
