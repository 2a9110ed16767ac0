#include "views/mentions/MessageTextModel.h"

#include "actions/Actions.h"
#include "views/mentions/ActiveMentionDirectory.h"

namespace parlino::views {

MessageTextModel::MessageTextModel(QObject* parent)
    : ViewModel(parent)
    , m_style{QColor(0x2d, 0xd4, 0xbf), QColor(0x2d, 0xd4, 0xbf)}
{}

MessageTextModel::MessageTextModel(ViewContext& context, QObject* parent)
    : MessageTextModel(parent)
{
    adopt(&context);
}

MessageTextModel::~MessageTextModel() = default;

void MessageTextModel::contextReady()
{
    m_shared = &ActiveMentionDirectory::of(*context());
    // Labels, colours and whether user mentions open anything follow the active server; texts
    // without mentions have nothing to redo.
    const auto refresh = [this] {
        if (m_formatted.hasMentions)
            rebuild();
    };
    connect(m_shared, &ActiveMentionDirectory::serverSwitched, this, refresh);
    connect(m_shared, &ActiveMentionDirectory::updated, this, refresh);
    rebuild();
}

void MessageTextModel::retranslate()
{
    if (m_formatted.hasMentions)
        rebuild();
}

void MessageTextModel::setContent(const QString& content)
{
    if (content == m_content)
        return;
    m_content = content;
    emit contentChanged();
    rebuild();
}

void MessageTextModel::setDecodeMentions(bool decode)
{
    if (decode == m_decodeMentions)
        return;
    m_decodeMentions = decode;
    emit decodeMentionsChanged();
    rebuild();
}

void MessageTextModel::setLinkColor(const QString& color)
{
    setColor(m_style.link, color);
}

void MessageTextModel::setMentionColor(const QString& color)
{
    setColor(m_style.mention, color);
}

void MessageTextModel::setColor(QColor& target, const QString& color)
{
    const QColor parsed = QColor::fromString(color);
    if (!parsed.isValid() || parsed == target)
        return;
    target = parsed;
    emit styleChanged();
    rebuild();
}

void MessageTextModel::rebuild()
{
    std::shared_ptr<const MentionDirectory> directory =
        m_shared ? m_shared->directory() : std::make_shared<const MentionDirectory>();
    const bool serverActive = m_shared && m_shared->serverId().has_value();
    FormattedMessageText formatted =
        formatMessageText(m_content, m_decodeMentions, *directory, serverActive, m_style);
    if (formatted == m_formatted)
        return;
    m_formatted = std::move(formatted);
    emit textChanged();
}

bool MessageTextModel::activate(const QString& anchor, const QRectF& anchorRect)
{
    if (!hasContext())
        return false;
    const qsizetype colon = anchor.indexOf(u':');
    bool ok = false;
    const qsizetype index = colon < 0 ? -1 : anchor.mid(colon + 1).toLongLong(&ok);
    if (!ok || index < 0)
        return false;
    const QStringView kind = QStringView(anchor).left(colon);
    if (kind == u"link" && index < m_formatted.links.size()) {
        const QString& url = m_formatted.links.at(index);
        return actions().links().requestExternalLink(url, url);
    }
    if (kind == u"user" && index < m_formatted.userIds.size())
        return actions().links().openMentionPopout(m_formatted.userIds.at(index), anchorRect);
    return false;
}

} // namespace parlino::views
