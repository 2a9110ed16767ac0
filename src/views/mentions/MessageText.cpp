#include "views/mentions/MessageText.h"

#include "i18n/LinkText.h"

namespace parlino::views {

namespace {

QString rgba(const QColor& color, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha, 0, 'f', 2);
}

class Builder
{
public:
    Builder(const MessageTextStyle& style, qsizetype sizeHint)
        : m_style(style)
    {
        m_html.reserve(sizeHint + sizeHint / 8 + 64);
        m_plain.reserve(sizeHint);
    }

    void text(const QString& text)
    {
        for (const i18n::LinkSegment& segment : i18n::splitLinks(text)) {
            m_plain += segment.text;
            if (segment.kind == i18n::LinkSegment::Kind::Text) {
                m_html += segment.text.toHtmlEscaped();
                continue;
            }
            m_out.rich = true;
            m_html += QStringLiteral("<a href=\"link:%1\" style=\"color:%2\">")
                          .arg(m_out.links.size())
                          .arg(m_style.link.name());
            m_html += segment.text.toHtmlEscaped();
            m_html += QStringLiteral("</a>");
            m_out.links.append(segment.text);
        }
    }

    void mention(const MentionSegment& segment, bool interactive)
    {
        m_out.rich = true;
        m_out.hasMentions = true;
        const QString shown = u'@' + segment.label;
        m_plain += shown;
        const QString hex = safeColorHex(segment.colorHex);
        const QColor color = hex.isEmpty() ? m_style.mention : QColor::fromString(hex);
        const QString pill =
            QStringLiteral("<span style=\"color:%1;background-color:%2;font-weight:600\">")
                .arg(color.name(), rgba(color, 0.16)) +
            shown.toHtmlEscaped() + QStringLiteral("</span>");
        if (!interactive) {
            m_html += pill;
            return;
        }
        m_html += QStringLiteral("<a href=\"user:%1\" style=\"text-decoration:none\">")
                      .arg(m_out.userIds.size()) +
                  pill + QStringLiteral("</a>");
        m_out.userIds.append(segment.id);
    }

    FormattedMessageText finish()
    {
        if (m_out.rich)
            m_out.text = QStringLiteral("<span style=\"white-space:pre-wrap\">") + m_html +
                         QStringLiteral("</span>");
        else
            m_out.text = m_plain;
        return std::move(m_out);
    }

private:
    const MessageTextStyle& m_style;
    QString m_html;
    QString m_plain;
    FormattedMessageText m_out;
};

} // namespace

QString safeColorHex(const std::optional<QString>& colorHex)
{
    if (!colorHex)
        return {};
    const QString trimmed = colorHex->trimmed();
    if (!trimmed.startsWith(u'#'))
        return {};
    const QColor color = QColor::fromString(trimmed);
    if (!color.isValid())
        return {};
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

FormattedMessageText formatMessageText(const QString& content, bool decodeMentions,
                                       const MentionDirectory& directory, bool serverActive,
                                       const MessageTextStyle& style)
{
    Builder builder(style, content.size());
    if (!decodeMentions) {
        builder.text(content);
        return builder.finish();
    }
    for (const MentionSegment& segment : decodeForDisplay(content, directory)) {
        if (segment.kind == MentionSegment::Kind::Text)
            builder.text(segment.text);
        else
            builder.mention(segment, serverActive && segment.mentionType == MentionType::User);
    }
    return builder.finish();
}

} // namespace parlino::views
