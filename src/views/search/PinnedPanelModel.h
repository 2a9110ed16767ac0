#pragma once

// The pins panel of a text channel: the channel's pinned messages in the service's order, loaded
// while the panel is open and again when the channel changes or the timeline reports a pin
// change (the refresh counter moves). Answers of earlier loads are dropped.

#include "service/Result.h"
#include "service/records/MessageRecords.h"
#include "views/common/ViewModel.h"
#include "views/search/MessageHitsModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class PinnedPanelModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY inputChanged)
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY inputChanged)
    Q_PROPERTY(int refreshCounter READ refreshCounter WRITE setRefreshCounter NOTIFY inputChanged)
    Q_PROPERTY(parlino::views::MessageHitsModel* entries READ entries CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

public:
    explicit PinnedPanelModel(QObject* parent = nullptr);
    PinnedPanelModel(ViewContext& context, QObject* parent = nullptr);

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString& channelId);
    bool open() const { return m_open; }
    void setOpen(bool open);
    int refreshCounter() const { return m_refreshCounter; }
    void setRefreshCounter(int counter);

    MessageHitsModel* entries() { return &m_entries; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }

    // Queues the timeline's jump to the pinned message.
    Q_INVOKABLE void activate(const QString& messageId);

    void componentComplete() override;

signals:
    void inputChanged();
    void stateChanged();

protected:
    void contextReady() override;
    void retranslate() override;

private:
    void reload();
    // Forgets what was listed and what is on its way.
    void drop();
    void take(quint64 generation, const service::Result<QList<service::ChannelMessage>>& pins);
    void rebuildRows();

    QString m_channelId;
    bool m_open = false;
    int m_refreshCounter = 0;
    bool m_complete = false;
    quint64 m_generation = 0;
    QList<service::ChannelMessage> m_pins;
    bool m_loading = false;
    QString m_error;
    MessageHitsModel m_entries;
};

} // namespace parlino::views
