#pragma once

// The mention-aware text editor behind the composer and the message edit mode: the plain text
// being edited with its mention ranges, the caret, the suggestions for an "@" before the caret,
// and the keys that move through them, apply one, submit or cancel. The input shows the text;
// the editor is told of every edit and caret move and says when the input must take new text.

#include "views/common/ViewModel.h"
#include "views/mentions/MentionCodec.h"
#include "views/mentions/MentionSuggestionModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace parlino::views {

class ActiveMentionDirectory;

class MentionEditor : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    // Token form; decoded when set and when another server becomes active.
    Q_PROPERTY(QString initialContent READ initialContent WRITE setInitialContent NOTIFY
                   initialContentChanged)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    // -1 when there is none.
    Q_PROPERTY(int caret READ caret NOTIFY caretChanged)
    Q_PROPERTY(QString encodedValue READ encodedValue NOTIFY valueChanged)
    Q_PROPERTY(bool suggestionsOpen READ suggestionsOpen NOTIFY suggestionsChanged)
    Q_PROPERTY(int highlightedIndex READ highlightedIndex NOTIFY suggestionsChanged)
    Q_PROPERTY(parlino::views::MentionSuggestionModel* suggestions READ suggestions CONSTANT)
    // Whether Enter and Escape have something to run (they are otherwise left to the input).
    Q_PROPERTY(bool hasSubmit READ hasSubmit WRITE setHasSubmit NOTIFY hasSubmitChanged)
    Q_PROPERTY(bool hasCancel READ hasCancel WRITE setHasCancel NOTIFY hasCancelChanged)

public:
    explicit MentionEditor(QObject* parent = nullptr);
    explicit MentionEditor(ViewContext& context, QObject* parent = nullptr);
    ~MentionEditor() override;

    QString initialContent() const { return m_initialContent; }
    void setInitialContent(const QString& content);
    QString value() const { return m_text.value; }
    int caret() const { return m_caret ? int(*m_caret) : -1; }
    QString encodedValue() const;
    bool suggestionsOpen() const { return !m_hidden && !m_suggestions.isEmpty(); }
    int highlightedIndex() const { return m_highlight; }
    MentionSuggestionModel* suggestions() const { return m_model; }
    bool hasSubmit() const { return m_hasSubmit; }
    void setHasSubmit(bool hasSubmit);
    bool hasCancel() const { return m_hasCancel; }
    void setHasCancel(bool hasCancel);

    // The input's text after an edit and its caret (-1 for none).
    Q_INVOKABLE void change(const QString& text, int caret);
    // The caret moved without an edit.
    Q_INVOKABLE void select(int caret);
    // Whether the key was used: moving through open suggestions, applying one, hiding them,
    // submitting or cancelling. Anything else (Shift+Enter too) is the input's to handle.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // Inserts the suggestion of that row of the list for the "@" before the caret.
    Q_INVOKABLE void applySuggestion(int row);
    // Replaces the text, keeping the mentions the change leaves whole.
    Q_INVOKABLE void setValue(const QString& text, int caret);
    // Back to the initial content, decoded, caret at its end.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void resetTo(const QString& tokenText);

    // For callers in C++ (the composer): the text with its ranges, and replacing both at once.
    const EditableText& editable() const { return m_text; }
    std::optional<qsizetype> caretPosition() const { return m_caret; }
    // The caret goes to `caret`, or to the end without one; the input is told to take the text.
    void setEditable(EditableText text, std::optional<qsizetype> caret = std::nullopt);
    // Users first, then roles, as listed (also while hidden by Escape).
    const MentionSuggestions& currentSuggestions() const { return m_suggestions; }

signals:
    void initialContentChanged();
    void valueChanged();
    void caretChanged();
    void suggestionsChanged();
    void hasSubmitChanged();
    void hasCancelChanged();
    void submitRequested();
    void cancelRequested();
    // The input must show this text with this caret (after applying, setting or resetting).
    void textReplaced(const QString& value, int caret);

protected:
    void contextReady() override;
    void retranslate() override;

private:
    // Takes the new state and tells about what changed. `replaced`: the text came from here,
    // so the input must take it.
    void install(EditableText text, std::optional<qsizetype> caret, bool replaced);
    void refreshSuggestions();
    void publishSuggestions();
    const MentionDirectory& directory();
    QString currentUserId() const;
    static std::optional<qsizetype> caretFrom(int caret, qsizetype size);

    QString m_initialContent;
    EditableText m_text;
    std::optional<qsizetype> m_caret;
    mutable std::optional<QString> m_encoded;
    // Escape hides the list until the caret moves or the text changes.
    bool m_hidden = false;
    int m_highlight = 0;
    bool m_hasSubmit = false;
    bool m_hasCancel = false;

    MentionSuggestions m_suggestions;
    // What the listed suggestions were made for; none while there is no trigger.
    std::optional<QString> m_listedQuery;
    bool m_suggestionsStale = true;
    bool m_wasOpen = false;
    int m_publishedHighlight = 0;

    QPointer<ActiveMentionDirectory> m_shared;
    std::shared_ptr<const MentionDirectory> m_directory;
    MentionSuggestionModel* m_model;
};

} // namespace parlino::views
