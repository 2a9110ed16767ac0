#pragma once

// The preview of the first link of a message being written: found again on every edit, resolved
// 350 ms after the link last changed (an edit meanwhile restarts the wait and makes an answer in
// flight moot), hidden for good once the user dismisses it for that link.

#include "actions/MessageActions.h"
#include "service/records/MessageRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <optional>

namespace parlino::views {

class LinkPreviewDraft : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 350;

    explicit LinkPreviewDraft(QObject* parent = nullptr);

    // Where previews are resolved; without it none is.
    void setResolver(actions::MessageActions* messages) { m_messages = messages; }

    // Every edit: the text as shown. Command texts have no preview.
    void textChanged(const QString& value, bool isCommand = false);
    void dismiss();

    // The card shows while loading or when a preview exists, unless the link was dismissed.
    bool visible() const;
    bool loading() const { return m_loading; }
    QVariantMap preview() const;
    QString url() const { return m_link.value_or(QString()); }

    // What a send carries: the preview resolved for the current link, and whether the user
    // dismissed that link's preview.
    std::optional<service::LinkPreview> toSend() const;
    bool suppressed() const { return m_link && m_link == m_dismissed; }

signals:
    void changed();

private:
    QCoro::Task<> resolve(QString url);
    void cancel();

    QPointer<actions::MessageActions> m_messages;
    QTimer m_timer;
    std::optional<QString> m_link;
    std::optional<QString> m_dismissed;
    // The link the preview was resolved for.
    std::optional<QString> m_previewFor;
    std::optional<service::LinkPreview> m_preview;
    bool m_loading = false;
};

} // namespace parlino::views
