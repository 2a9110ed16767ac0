#pragma once

// What the views of one interface reach: its state and its actions. The context attaches one to
// every engine it loads views in; view models and the `App` singleton find it there.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace parlino::state {
class AppState;
class ToastStore;
} // namespace parlino::state
namespace parlino::actions {
class Actions;
}

namespace parlino::views {

class ViewContext : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY authenticatedChanged)
    Q_PROPERTY(parlino::state::ToastStore* toasts READ toasts CONSTANT)

public:
    ViewContext(state::AppState& state, actions::Actions& actions, QObject* parent = nullptr);
    ~ViewContext() override;

    state::AppState& state() const { return m_state; }
    actions::Actions& actions() const { return m_actions; }
    bool authenticated() const;
    state::ToastStore* toasts() const;

    // Makes this the context of the views `engine` loads from now on.
    void attach(QQmlEngine& engine);
    static ViewContext* of(const QQmlEngine* engine);
    // The context of the engine that created `object`, if any.
    static ViewContext* of(const QObject* object);
    static ViewContext* create(QQmlEngine* engine, QJSEngine* scriptEngine);

signals:
    void authenticatedChanged();

private:
    state::AppState& m_state;
    actions::Actions& m_actions;
};

} // namespace parlino::views
