#include "views/profile/NoteEditor.h"

#include "actions/ProfileActions.h"
#include "i18n/Dictionary.h"
#include "i18n/TextCut.h"
#include "state/ToastStore.h"

#include <QCoro/QCoroTask>

namespace parlino::views {

NoteEditor::NoteEditor(QString saveFailedKey, QObject* parent)
    : QObject(parent)
    , m_saveFailedKey(std::move(saveFailedKey))
{}

void NoteEditor::setServices(actions::ProfileActions* profiles, state::ToastStore* toasts)
{
    m_profiles = profiles;
    m_toasts = toasts;
}

void NoteEditor::setText(const QString& text)
{
    if (m_loading || m_userId.isEmpty()) {
        // The area shows what the note holds; an edit it could not take is undone there too.
        if (text != m_text)
            emit textChanged();
        return;
    }
    const QString cut = i18n::leftWhole(text, kMaxLength);
    const bool changed = cut != m_text;
    m_text = cut;
    // Also when the kept text is the same: the area still holds the longer text.
    if (changed || cut != text)
        emit textChanged();
}

void NoteEditor::load(const QString& userId)
{
    const quint64 generation = ++m_generation;
    m_userId = userId;
    m_text.clear();
    m_saved.clear();
    m_loading = true;
    m_saving = false;
    m_waiters.clear();
    emit textChanged();
    emit stateChanged();
    if (!m_profiles || userId.isEmpty()) {
        m_loading = false;
        emit stateChanged();
        return;
    }
    [](QPointer<NoteEditor> self, QPointer<actions::ProfileActions> profiles, QString id,
       quint64 wanted) -> QCoro::Task<> {
        auto answer = co_await profiles->loadNote(id);
        if (!self || self->m_generation != wanted)
            co_return;
        const QString content =
            answer.ok() ? answer.value().content.value_or(QString()) : QString();
        self->m_text = i18n::leftWhole(content, kMaxLength);
        self->m_saved = self->m_text;
        self->m_loading = false;
        emit self->textChanged();
        emit self->stateChanged();
    }(this, m_profiles, userId, generation);
}

void NoteEditor::clear()
{
    ++m_generation;
    m_userId.clear();
    m_text.clear();
    m_saved.clear();
    m_loading = false;
    m_saving = false;
    const QList<std::function<void()>> waiters = std::exchange(m_waiters, {});
    emit textChanged();
    emit stateChanged();
    for (const auto& waiter : waiters)
        waiter();
}

bool NoteEditor::dirty() const
{
    return !m_loading && !m_userId.isEmpty() && m_text != m_saved;
}

void NoteEditor::save()
{
    if (!m_saving && dirty())
        startSave();
}

void NoteEditor::saveThen(std::function<void()> then)
{
    if (!m_saving && !dirty()) {
        then();
        return;
    }
    m_waiters.append(std::move(then));
    if (!m_saving)
        startSave();
}

void NoteEditor::startSave()
{
    if (!m_profiles) {
        runWaiters();
        return;
    }
    m_saving = true;
    emit stateChanged();
    const quint64 generation = m_generation;
    const QString sent = m_text;
    [](QPointer<NoteEditor> self, QPointer<actions::ProfileActions> profiles, QString id,
       QString content, quint64 wanted) -> QCoro::Task<> {
        auto answer = co_await profiles->saveNote(id, content.trimmed());
        if (!self)
            co_return;
        self->finishSave(wanted, content, answer.ok(),
                         answer.ok() ? answer.value().content.value_or(QString()) : QString());
    }(this, m_profiles, m_userId, sent, generation);
}

void NoteEditor::finishSave(quint64 generation, const QString& sent, bool ok,
                            const QString& answered)
{
    if (generation != m_generation)
        return;
    m_saving = false;
    if (ok) {
        m_saved = i18n::leftWhole(answered, kMaxLength);
        // What was typed while the save ran stays, and is saved next.
        if (m_text == sent)
            m_text = m_saved;
    } else {
        if (m_toasts)
            m_toasts->error(i18n::translate(m_saveFailedKey));
        m_text = m_saved;
    }
    emit textChanged();
    emit stateChanged();
    if (ok && dirty() && !m_waiters.isEmpty()) {
        startSave();
        return;
    }
    runWaiters();
}

void NoteEditor::runWaiters()
{
    const QList<std::function<void()>> waiters = std::exchange(m_waiters, {});
    for (const auto& waiter : waiters)
        waiter();
}

} // namespace parlino::views
