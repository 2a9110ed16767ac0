#include "views/navigation/AddServerModel.h"

#include "actions/Actions.h"
#include "service/Endpoints.h"
#include "service/ErrorMessage.h"

namespace parlino::views {

using namespace parlino::service;

AddServerModel::AddServerModel(QObject* parent)
    : ViewModel(parent)
{
    for (auto signal :
         {&AddServerModel::tabChanged, &AddServerModel::inputChanged, &AddServerModel::busyChanged})
        connect(this, signal, this, &AddServerModel::canSubmitChanged);
}

AddServerModel::AddServerModel(ViewContext& context, QObject* parent)
    : AddServerModel(parent)
{
    adopt(&context);
}

void AddServerModel::setTab(const QString& tab)
{
    const QString wanted = tab == QLatin1String("join") ? tab : QStringLiteral("create");
    if (m_tab == wanted)
        return;
    m_tab = wanted;
    emit tabChanged();
}

void AddServerModel::setName(const QString& name)
{
    const QString limited = name.left(kNameLimit);
    if (m_name == limited)
        return;
    m_name = limited;
    emit inputChanged();
}

void AddServerModel::setInviteInput(const QString& input)
{
    if (m_inviteInput == input)
        return;
    m_inviteInput = input;
    emit inputChanged();
}

QString AddServerModel::inviteCode() const
{
    return extractInviteCode(m_inviteInput);
}

bool AddServerModel::canSubmit() const
{
    if (m_busy)
        return false;
    return m_tab == QLatin1String("join") ? !inviteCode().isEmpty() : !m_name.trimmed().isEmpty();
}

void AddServerModel::reset()
{
    setTab(QStringLiteral("create"));
    m_name.clear();
    m_inviteInput.clear();
    emit inputChanged();
    setError({});
}

void AddServerModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AddServerModel::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void AddServerModel::submit()
{
    if (!canSubmit() || !hasContext())
        return;
    const bool joining = m_tab == QLatin1String("join");
    const QString input = joining ? inviteCode() : m_name.trimmed();
    setBusy(true);
    setError({});
    [](QPointer<AddServerModel> self, bool join, QString value) -> QCoro::Task<> {
        actions::ServerActions& servers = self->actions().servers();
        // One co_await per statement: GCC 12 mishandles co_await inside a conditional.
        Result<Server> answer = ApiError::client(QString());
        if (join)
            answer = co_await servers.joinByCode(value);
        else
            answer = co_await servers.create(value);
        if (!self)
            co_return;
        self->setBusy(false);
        if (!answer.ok()) {
            if (!answer.error().signedOut)
                self->setError(service::errorMessage(
                    answer.error(), join ? QStringLiteral("createServer.error.invalidInvite")
                                         : QStringLiteral("createServer.error.generic")));
            co_return;
        }
        emit self->finished();
    }(this, joining, input);
}

} // namespace parlino::views
