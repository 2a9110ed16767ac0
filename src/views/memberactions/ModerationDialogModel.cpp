/*
 * Backs the kick, timeout and ban dialogs. prepare() resets the input for one member, the setters
 * edit it only while no request runs, and submit() checks the timeout length before starting a
 * single coroutine request through the member actions. A generation counter raised by prepare()
 * lets a reply meant for an earlier target be dropped. While idle and not recording a timeout, the
 * dialog emits memberGone if its member leaves the server.
 */
#include "views/memberactions/ModerationDialogModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "views/profile/ProfileText.h"

#include <QCoro/QCoroTask>
#include <QTimeZone>
#include <QVariantMap>

namespace parlino::views {

namespace {

// value is what preset() holds, minutes as decimal text or "custom"; key is the dictionary key of
// its label.
struct Preset
{
    const char* value;
    const char* key;
};
constexpr Preset kPresets[] = {
    {"30", "moderation.timeoutPreset.30m"},       {"60", "moderation.timeoutPreset.1h"},
    {"360", "moderation.timeoutPreset.6h"},       {"1440", "moderation.timeoutPreset.24h"},
    {"4320", "moderation.timeoutPreset.3d"},      {"10080", "moderation.timeoutPreset.7d"},
    {"custom", "moderation.timeoutPreset.custom"}};
// The same pattern formats the custom end and parses it back in submit(), so the two agree on the
// text.
constexpr char kLocalFormat[] = "yyyy-MM-ddTHH:mm";

// A reason of only whitespace becomes nothing, so no empty reason is sent.
std::optional<QString> trimmedOrNothing(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

// The time is turned to local time before formatting, so the field shows wall-clock time without
// seconds.
QString localDateTimeText(const QDateTime& at)
{
    return at.toLocalTime().toString(QString::fromLatin1(kLocalFormat));
}

ModerationDialogModel::ModerationDialogModel(QObject* parent)
    : ViewModel(parent)
{}

ModerationDialogModel::ModerationDialogModel(ViewContext& context, QObject* parent)
    : ModerationDialogModel(parent)
{
    adopt(&context);
}

void ModerationDialogModel::contextReady()
{
    connect(&state().servers, &state::ServerStore::membersChanged, this,
            [this](const QString& serverId) {
                // The check is skipped without a target, during a request, when the timeout is
                // being recorded, or for another server.
                if (m_userId.isEmpty() || m_busy || m_record || serverId != m_serverId)
                    return;
                if (!findMember(state(), m_serverId, m_userId))
                    emit memberGone();
            });
}

void ModerationDialogModel::prepare(Kind kind, const QString& serverId, const QString& userId,
                                    const QString& name, const QString& username,
                                    bool recordTimeout)
{
    // Any reply still running for the previous target now carries an old generation and is
    // ignored.
    ++m_generation;
    m_kind = kind;
    m_serverId = serverId;
    m_userId = userId;
    m_name = name;
    m_username = username;
    m_record = recordTimeout;
    m_busy = false;
    m_preset = QStringLiteral("60");
    m_customEnd.clear();
    m_reason.clear();
    emit changed();
}

QVariantList ModerationDialogModel::presets() const
{
    QVariantList out;
    for (const Preset& preset : kPresets)
        out.append(QVariantMap{
            {QStringLiteral("value"), QString::fromLatin1(preset.value)},
            {QStringLiteral("label"), i18n::translate(QString::fromLatin1(preset.key))}});
    return out;
}

void ModerationDialogModel::setPreset(const QString& preset)
{
    if (m_busy || preset == m_preset)
        return;
    m_preset = preset;
    // For example, at 14:05 the field is filled with the same date and "15:05".
    if (preset == QLatin1String("custom") && m_customEnd.isEmpty())
        m_customEnd = localDateTimeText(m_now().addSecs(60 * 60));
    emit changed();
}

void ModerationDialogModel::setCustomEnd(const QString& text)
{
    if (m_busy || text == m_customEnd)
        return;
    m_customEnd = text;
    emit changed();
}

void ModerationDialogModel::setReason(const QString& text)
{
    if (m_busy || text == m_reason)
        return;
    m_reason = text;
    emit changed();
}

void ModerationDialogModel::submit()
{
    if (m_busy || m_userId.isEmpty() || !hasContext())
        return;
    // Kick and ban never read the length; this default only fills the argument.
    service::serverApi::TimeoutLength length = service::serverApi::TimeoutMinutes{};
    if (m_kind == Timeout) {
        if (m_preset == QLatin1String("custom")) {
            // The parsed text carries no zone, so it is pinned to the system zone before it is
            // compared with now and turned into UTC.
            QDateTime end = QDateTime::fromString(m_customEnd, QString::fromLatin1(kLocalFormat));
            if (end.isValid())
                end.setTimeZone(QTimeZone::systemTimeZone());
            // The end must be strictly later than the clock. Bad text or a past time shows a toast
            // and leaves the dialog idle with its input intact.
            if (!end.isValid() || end <= m_now()) {
                state().toasts.error(
                    i18n::translate(QStringLiteral("moderation.dialog.timeoutInvalid")));
                return;
            }
            length = end.toUTC();
        } else {
            bool ok = false;
            // For example, "1440" becomes 1440 minutes. Text that is not a positive number is
            // refused.
            const int minutes = m_preset.toInt(&ok);
            if (!ok || minutes <= 0) {
                state().toasts.error(
                    i18n::translate(QStringLiteral("moderation.dialog.timeoutInvalid")));
                return;
            }
            length = service::serverApi::TimeoutMinutes{minutes};
        }
    }
    m_busy = true;
    emit changed();
    const quint64 generation = m_generation;
    // The coroutine takes its arguments by value, so they live in its frame across the suspension,
    // and self is a QPointer that is checked after the await.
    [](QPointer<ModerationDialogModel> self, Kind kind, QString serverId, QString userId,
       QString name, service::serverApi::TimeoutLength span, std::optional<QString> reason,
       bool record, quint64 wanted) -> QCoro::Task<> {
        actions::MemberActions& members = self->actions().members();
        bool ok = false;
        if (kind == Kick)
            ok = co_await members.kick(serverId, userId, name);
        else if (kind == Ban)
            ok = co_await members.ban(serverId, userId, name, reason);
        else
            ok = co_await members.applyTimeout(serverId, userId, name, span, reason, record);
        // If the model is gone or prepare() ran in the meantime, the result is dropped and the
        // newer state is kept.
        if (!self || self->m_generation != wanted)
            co_return;
        self->m_busy = false;
        emit self->changed();
        // A failure only clears busy, so the dialog stays open with its input.
        if (ok)
            emit self->succeeded();
    }(this, m_kind, m_serverId, m_userId, m_name, length, trimmedOrNothing(m_reason), m_record,
                                    generation);
}

} // namespace parlino::views
