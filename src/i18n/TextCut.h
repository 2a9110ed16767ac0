#pragma once

// Cutting text for previews (notification bodies, reply quotes, search excerpts, pin snippets).
// Lengths count UTF-16 units, as the dictionaries' limits do, but a cut never splits the two
// halves of a character outside the basic plane: a lone half renders as a replacement box.

#include <QString>
#include <QStringView>

namespace parlino::i18n {

// The first `count` units of `text`, one fewer when the last kept unit opens a surrogate pair.
QString leftWhole(const QString& text, qsizetype count);

// `text` itself when it holds at most `limit` units, else its first `keep` units (as leftWhole)
// followed by `tail`.
QString shortened(const QString& text, qsizetype limit, qsizetype keep, QStringView tail);

} // namespace parlino::i18n
