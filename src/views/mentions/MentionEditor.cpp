#include "views/mentions/MentionEditor.h"

#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "views/mentions/ActiveMentionDirectory.h"

namespace parlino::views {

MentionEditor::MentionEditor(QObject* parent)
    : ViewModel(parent)
    , m_model(new MentionSuggestionModel(this))
{}

MentionEditor::MentionEditor(ViewContext& context, QObject* parent)
    : MentionEditor(parent)
{
    adopt(&context);
}

MentionEditor::~MentionEditor() = default;

void MentionEditor::contextReady()
{
    m_shared = &ActiveMentionDirectory::of(*context());
    // Another server's lists: the text starts again from the initial content. The same server's
    // updates (presence, profiles, roles) leave the text alone and only refresh the list.
    connect(m_shared, &ActiveMentionDirectory::serverSwitched, this, [this] {
        m_directory.reset();
        m_suggestionsStale = true;
        resetTo(m_initialContent);
    });
    connect(m_shared, &ActiveMentionDirectory::updated, this, [this] {
        m_directory.reset();
        m_suggestionsStale = true;
        refreshSuggestions();
    });
    connect(&state().auth, &state::AuthStore::userChanged, this, [this] {
        m_suggestionsStale = true;
        refreshSuggestions();
    });
    // Whatever was set before the context came is decoded again with the server's names.
    setEditable(decodeForEditing(m_initialContent, directory()));
}

void MentionEditor::retranslate()
{
    m_suggestionsStale = true;
    refreshSuggestions();
}

const MentionDirectory& MentionEditor::directory()
{
    if (!m_directory)
        m_directory = m_shared ? m_shared->directory() : std::make_shared<const MentionDirectory>();
    return *m_directory;
}

QString MentionEditor::currentUserId() const
{
    if (!hasContext())
        return {};
    const auto& user = state().auth.user();
    return user ? user->id : QString();
}

std::optional<qsizetype> MentionEditor::caretFrom(int caret, qsizetype size)
{
    if (caret < 0)
        return std::nullopt;
    return std::min<qsizetype>(caret, size);
}

void MentionEditor::setInitialContent(const QString& content)
{
    if (content == m_initialContent)
        return;
    m_initialContent = content;
    emit initialContentChanged();
    resetTo(content);
}

QString MentionEditor::encodedValue() const
{
    if (!m_encoded)
        m_encoded = encodeMentions(m_text.value, m_text.ranges);
    return *m_encoded;
}

void MentionEditor::setHasSubmit(bool hasSubmit)
{
    if (hasSubmit == m_hasSubmit)
        return;
    m_hasSubmit = hasSubmit;
    emit hasSubmitChanged();
}

void MentionEditor::setHasCancel(bool hasCancel)
{
    if (hasCancel == m_hasCancel)
        return;
    m_hasCancel = hasCancel;
    emit hasCancelChanged();
}

void MentionEditor::change(const QString& text, int caret)
{
    EditableText next{text, keepRanges(m_text.value, text, m_text.ranges)};
    install(std::move(next), caretFrom(caret, text.size()), false);
}

void MentionEditor::select(int caret)
{
    install(m_text, caretFrom(caret, m_text.value.size()), false);
}

bool MentionEditor::handleKey(int key, int modifiers)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (suggestionsOpen()) {
        const int count = int(m_suggestions.users.size() + m_suggestions.roles.size());
        switch (key) {
        case Qt::Key_Down:
            m_highlight = (m_highlight + 1) % count;
            publishSuggestions();
            return true;
        case Qt::Key_Up:
            m_highlight = (m_highlight + count - 1) % count;
            publishSuggestions();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            applySuggestion(m_highlight);
            return true;
        case Qt::Key_Escape:
            m_hidden = true;
            m_highlight = 0;
            publishSuggestions();
            if (m_hasCancel)
                emit cancelRequested();
            return true;
        default:
            return false;
        }
    }
    if (enter && !(modifiers & Qt::ShiftModifier) && m_hasSubmit) {
        emit submitRequested();
        return true;
    }
    if (key == Qt::Key_Escape && m_hasCancel) {
        emit cancelRequested();
        return true;
    }
    return false;
}

void MentionEditor::applySuggestion(int row)
{
    const QList<MentionSuggestion> items = m_suggestions.flat();
    const std::optional<MentionTrigger> trigger = mentionTrigger(m_text.value, m_caret);
    if (!trigger || row < 0 || row >= items.size())
        return;
    const AppliedMention applied = applyMention(m_text, *trigger, *m_caret, items.at(row));
    install(applied.text, applied.caret, true);
}

void MentionEditor::setValue(const QString& text, int caret)
{
    EditableText next{text, keepRanges(m_text.value, text, m_text.ranges)};
    install(std::move(next), caretFrom(caret, text.size()), true);
}

void MentionEditor::reset()
{
    resetTo(m_initialContent);
}

void MentionEditor::resetTo(const QString& tokenText)
{
    setEditable(decodeForEditing(tokenText, directory()));
}

void MentionEditor::setEditable(EditableText text, std::optional<qsizetype> caret)
{
    const qsizetype size = text.value.size();
    install(std::move(text), caret ? std::clamp<qsizetype>(*caret, 0, size) : size, true);
}

void MentionEditor::install(EditableText text, std::optional<qsizetype> caret, bool replaced)
{
    const bool valueMoved = text.value != m_text.value;
    const bool rangesMoved = text.ranges != m_text.ranges;
    const bool caretMoved = caret != m_caret;
    if (valueMoved || caretMoved)
        m_hidden = false;
    if (replaced) {
        m_hidden = false;
        m_highlight = 0;
    }
    if (valueMoved || rangesMoved) {
        m_text = std::move(text);
        m_encoded.reset();
    }
    m_caret = caret;
    if (valueMoved || rangesMoved)
        emit valueChanged();
    if (caretMoved)
        emit caretChanged();
    refreshSuggestions();
    if (replaced)
        emit textReplaced(m_text.value, this->caret());
}

void MentionEditor::refreshSuggestions()
{
    const std::optional<MentionTrigger> trigger = mentionTrigger(m_text.value, m_caret);
    const std::optional<QString> query =
        trigger ? std::optional(trigger->query) : std::optional<QString>();
    if (query != m_listedQuery || (query && m_suggestionsStale)) {
        m_suggestions =
            query ? mentionSuggestions(*query, directory(), currentUserId(), i18n::currentLocale())
                  : MentionSuggestions();
        m_listedQuery = query;
        m_suggestionsStale = false;
    }
    const int count = int(m_suggestions.users.size() + m_suggestions.roles.size());
    m_highlight = count == 0 ? 0 : std::clamp(m_highlight, 0, count - 1);
    publishSuggestions();
}

void MentionEditor::publishSuggestions()
{
    // The rows tell the list of their own changes; this signal covers whether it shows and
    // which row is highlighted.
    m_model->setSuggestions(m_suggestions,
                            i18n::translate(QStringLiteral("mentions.section.users")),
                            i18n::translate(QStringLiteral("mentions.section.roles")), m_highlight);
    const bool open = suggestionsOpen();
    if (open != m_wasOpen || m_highlight != m_publishedHighlight) {
        m_wasOpen = open;
        m_publishedHighlight = m_highlight;
        emit suggestionsChanged();
    }
}

} // namespace parlino::views
