#pragma once

// The base of every view model: one way to its interface. Tests hand the context in through the
// derived class's constructor (which ends with adopt); from QML it is found once, when the engine
// starts building the object. Texts are built again when the display language changes.

#include "views/common/ViewContext.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ViewModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    // Known to QML only as the base of the view models, so that tools see their ancestry.
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)

public:
    explicit ViewModel(QObject* parent = nullptr);

    ViewContext* context() const { return m_context; }

    void classBegin() override;
    void componentComplete() override;

protected:
    // Only valid once the context is there (see contextReady).
    state::AppState& state() const { return m_context->state(); }
    actions::Actions& actions() const { return m_context->actions(); }
    bool hasContext() const { return !m_context.isNull(); }

    // Runs once, as soon as the context is known.
    virtual void contextReady() {}
    // Runs when the display language changes.
    virtual void retranslate() {}

    // Takes the context (the first one only) and runs contextReady.
    void adopt(ViewContext* context);

private:
    QPointer<ViewContext> m_context;
};

} // namespace parlino::views
