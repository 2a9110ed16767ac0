#include "views/shell/StartupUpdateModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"

#include <cmath>

namespace parlino::views {

using Phase = state::UpdateGate::Phase;

StartupUpdateModel::StartupUpdateModel(QObject* parent)
    : ViewModel(parent)
{}

StartupUpdateModel::StartupUpdateModel(ViewContext& context, QObject* parent)
    : StartupUpdateModel(parent)
{
    adopt(&context);
}

void StartupUpdateModel::contextReady()
{
    connect(&state().updateGate, &state::UpdateGateStore::changed, this,
            &StartupUpdateModel::changed);
    emit changed();
}

state::UpdateGate StartupUpdateModel::current() const
{
    return hasContext() ? state().updateGate.gate() : state::UpdateGate{};
}

bool StartupUpdateModel::shown() const
{
    return hasContext() && state().updateGate.gate().phase != Phase::Idle;
}

QString StartupUpdateModel::phase() const
{
    switch (current().phase) {
    case Phase::Checking:
        return QStringLiteral("checking");
    case Phase::Downloading:
        return QStringLiteral("downloading");
    case Phase::Error:
        return QStringLiteral("error");
    case Phase::Idle:
        break;
    }
    return QStringLiteral("idle");
}

QString StartupUpdateModel::title() const
{
    const auto gate = current();
    if (gate.phase == Phase::Checking)
        return i18n::translate(QStringLiteral("app.updater.prepareTitle"));
    if (gate.phase == Phase::Error)
        return i18n::translate(QStringLiteral("app.updater.errorTitle"));
    // "Updating Parlino · v{version}", or without the version part when none is known.
    const QString withVersion =
        i18n::translate(QStringLiteral("app.updater.installingTitle"),
                        {{QStringLiteral("version"), gate.version.value_or(QString())}});
    if (gate.version && !gate.version->isEmpty())
        return withVersion;
    const qsizetype dot = withVersion.indexOf(QStringLiteral(" · "));
    return dot < 0 ? withVersion : withVersion.left(dot);
}

QString StartupUpdateModel::detail() const
{
    return current().detail;
}

QString StartupUpdateModel::meta() const
{
    const auto gate = current();
    if (gate.phase == Phase::Checking)
        return i18n::translate(QStringLiteral("app.updater.metaChecking"));
    if (gate.phase == Phase::Error)
        return i18n::translate(QStringLiteral("app.updater.metaError"));
    if (!gate.progress)
        return i18n::translate(QStringLiteral("app.updater.metaPreparing"));
    return i18n::translate(QStringLiteral("app.updater.metaProgress"),
                           {{QStringLiteral("value"), int(std::lround(*gate.progress * 100))}});
}

int StartupUpdateModel::barPercent() const
{
    const auto gate = current();
    if (!gate.progress)
        return -1;
    return std::max(8, int(std::lround(*gate.progress * 100)));
}

bool StartupUpdateModel::canRetry() const
{
    return phase() == QLatin1String("error");
}

bool StartupUpdateModel::canSkip() const
{
    const QString now = phase();
    return now == QLatin1String("checking") || now == QLatin1String("error");
}

void StartupUpdateModel::retry()
{
    if (hasContext() && canRetry())
        actions().updater().retry();
}

void StartupUpdateModel::skip()
{
    if (hasContext() && canSkip())
        actions().updater().skip();
}

} // namespace parlino::views
