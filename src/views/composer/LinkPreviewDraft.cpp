#include "views/composer/LinkPreviewDraft.h"

#include "i18n/LinkText.h"

namespace parlino::views {

LinkPreviewDraft::LinkPreviewDraft(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_link)
            resolve(*m_link);
    });
}

void LinkPreviewDraft::cancel()
{
    if (m_messages)
        m_messages->cancelLinkPreview();
}

void LinkPreviewDraft::textChanged(const QString& value, bool isCommand)
{
    const std::optional<QString> link = isCommand ? std::nullopt : i18n::firstLink(value);
    if (!link) {
        m_dismissed.reset();
        if (m_link || m_preview || m_loading) {
            m_link.reset();
            m_preview.reset();
            m_previewFor.reset();
            m_loading = false;
            m_timer.stop();
            cancel();
            emit changed();
        }
        return;
    }
    if (link == m_link)
        return;
    m_link = link;
    m_preview.reset();
    m_previewFor.reset();
    m_loading = false;
    cancel();
    if (link != m_dismissed)
        m_timer.start();
    else
        m_timer.stop();
    emit changed();
}

QCoro::Task<> LinkPreviewDraft::resolve(QString url)
{
    if (!m_messages)
        co_return;
    QPointer<LinkPreviewDraft> self = this;
    m_loading = true;
    emit changed();
    const auto answer = co_await m_messages->resolveLinkPreview(url);
    if (!self || m_link != url)
        co_return;
    m_loading = false;
    m_preview = answer;
    m_previewFor = answer ? std::optional<QString>(url) : std::nullopt;
    emit changed();
}

void LinkPreviewDraft::dismiss()
{
    if (!m_link)
        return;
    m_dismissed = m_link;
    m_preview.reset();
    m_previewFor.reset();
    m_loading = false;
    m_timer.stop();
    cancel();
    emit changed();
}

bool LinkPreviewDraft::visible() const
{
    return m_link && m_link != m_dismissed && (m_loading || m_preview.has_value());
}

QVariantMap LinkPreviewDraft::preview() const
{
    return m_preview ? m_preview->fields.toVariantMap() : QVariantMap();
}

std::optional<service::LinkPreview> LinkPreviewDraft::toSend() const
{
    if (m_previewFor && m_previewFor == m_link && m_preview && m_link != m_dismissed)
        return m_preview;
    return std::nullopt;
}

} // namespace parlino::views
