#include "views/search/PinnedPanelModel.h"

#include "actions/Actions.h"
#include "service/ErrorMessage.h"
#include "state/AppState.h"
#include "views/mentions/ActiveMentionDirectory.h"
#include "views/search/SearchText.h"

#include <QPointer>

namespace parlino::views {

PinnedPanelModel::PinnedPanelModel(QObject* parent)
    : ViewModel(parent)
{}

PinnedPanelModel::PinnedPanelModel(ViewContext& context, QObject* parent)
    : PinnedPanelModel(parent)
{
    m_complete = true;
    adopt(&context);
}

void PinnedPanelModel::contextReady()
{
    ActiveMentionDirectory& names = ActiveMentionDirectory::of(*context());
    connect(&names, &ActiveMentionDirectory::updated, this, &PinnedPanelModel::rebuildRows);
    connect(&names, &ActiveMentionDirectory::serverSwitched, this, &PinnedPanelModel::rebuildRows);
    reload();
}

void PinnedPanelModel::componentComplete()
{
    m_complete = true;
    reload();
}

void PinnedPanelModel::retranslate()
{
    rebuildRows();
}

void PinnedPanelModel::setChannelId(const QString& channelId)
{
    if (m_channelId == channelId)
        return;
    m_channelId = channelId;
    emit inputChanged();
    drop();
    reload();
}

void PinnedPanelModel::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    emit inputChanged();
    if (open)
        reload();
    else
        drop();
}

void PinnedPanelModel::setRefreshCounter(int counter)
{
    if (m_refreshCounter == counter)
        return;
    m_refreshCounter = counter;
    emit inputChanged();
    reload();
}

void PinnedPanelModel::drop()
{
    ++m_generation;
    m_pins.clear();
    m_loading = false;
    m_error.clear();
    rebuildRows();
    emit stateChanged();
}

void PinnedPanelModel::reload()
{
    if (!m_complete || !hasContext() || !m_open || m_channelId.isEmpty())
        return;
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.clear();
    emit stateChanged();
    [](QPointer<PinnedPanelModel> self, actions::SearchActions& search, quint64 asked,
       QString channelId) -> QCoro::Task<> {
        const auto pins = co_await search.pins(channelId);
        if (self)
            self->take(asked, pins);
    }(this, actions().search(), generation, m_channelId);
}

void PinnedPanelModel::take(quint64 generation,
                            const service::Result<QList<service::ChannelMessage>>& pins)
{
    if (generation != m_generation)
        return;
    if (pins.ok()) {
        m_pins = pins.value();
    } else {
        m_pins.clear();
        m_error = service::errorMessage(pins.error(), QStringLiteral("chat.pinsLoadFailed"));
    }
    m_loading = false;
    rebuildRows();
    emit stateChanged();
}

void PinnedPanelModel::activate(const QString& messageId)
{
    if (!hasContext())
        return;
    const auto serverId = state().servers.activeServerId();
    actions().search().jumpTo(serverId.value_or(QString()), m_channelId, messageId);
}

void PinnedPanelModel::rebuildRows()
{
    if (!hasContext())
        return;
    const auto shared = ActiveMentionDirectory::of(*context()).directory();
    const MentionDirectory& names = shared ? *shared : emptyMentionDirectory();
    QList<MessageHitsModel::Row> rows;
    rows.reserve(m_pins.size());
    for (const service::ChannelMessage& message : std::as_const(m_pins))
        rows.append(
            {message.id, message.authorDisplayName, pinTime(message), pinSnippet(message, names)});
    m_entries.setRows(rows);
}

} // namespace parlino::views
