#pragma once

// The workspace page in the friends workspace, signed in as the demo account against a real
// local service of its own, with the conversation views found by name.

#include "LocalServiceProcess.h"
#include "QuickServiceTest.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "state/ToastStore.h"
#include "state/settings/SettingsStore.h"
#include "views/conversations/ConversationInboxModel.h"
#include "views/conversations/ConversationViewModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace parlino::test {

class ConversationFixture : public parlino::test::QuickServiceTest
{
protected:
    void SetUp() override
    {
        parlino::test::QuickServiceTest::SetUp();
        if (HasFatalFailure())
            return;
    }

    bool expectedWarning(const QString& line) const override
    {
        // Lines of our own areas are expected where a test makes the service fail.
        return line.startsWith("[app] ") || line.startsWith("[conversations] ") ||
               line.startsWith("QNetworkReplyImplPrivate::error: Internal problem");
    }

    // Signs in, shows the page, waits for its start-up load and goes to the friends workspace.
    void openFriends(QSize size = {1280, 800})
    {
        signIn();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(size);
        QQmlComponent component(m_engine.get(),
                                QUrl("qrc:/qt/qml/Parlino/qml/shell/WorkspacePage.qml"));
        QObject* created = component.beginCreate(m_engine->rootContext());
        ASSERT_TRUE(created) << component.errorString().toStdString();
        m_page = qobject_cast<QQuickItem*>(created);
        m_page->setParent(m_window.get());
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(size);
        component.completeCreate();
        m_window->show();
        m_workspace = m_page->property("model").value<views::WorkspaceModel*>();
        ASSERT_TRUE(m_workspace);
        ASSERT_TRUE(waitUntil([&] { return !m_workspace->loading(); }, 10000));
        m_workspace->goHome();
        ASSERT_TRUE(waitUntil([&] { return view() && inbox(); }));
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }

    views::ConversationViewModel* view()
    {
        QQuickItem* found = item("conversationView");
        return found ? found->property("model").value<views::ConversationViewModel*>() : nullptr;
    }
    views::ConversationInboxModel* inbox()
    {
        QQuickItem* found = item("conversationInbox");
        return found ? found->property("model").value<views::ConversationInboxModel*>() : nullptr;
    }
    QQuickItem* messageList() { return item("conversationMessageList"); }
    // The shown delegate of a listed message. Delegates the list keeps for reuse are hidden and
    // may still carry an earlier name.
    QQuickItem* messageItem(const QString& messageId)
    {
        const QString name = "conversationMessage_" + messageId;
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* at) {
            if (at->objectName() == name && at->isVisible())
                found = at;
            for (QQuickItem* child : at->childItems())
                visit(child);
        };
        if (QQuickItem* list = messageList())
            visit(list);
        return found;
    }

    // The conversation whose members include one of that display name (a direct one unless
    // `type` says otherwise), or the one with that name.
    QString conversationWith(const QString& displayName, const QString& type = "direct")
    {
        for (const auto& summary : m_app->state().conversations.summaries()) {
            if (summary.type != type)
                continue;
            if (summary.name == displayName)
                return summary.id;
            for (const auto& member : summary.members) {
                if (type == "direct" && member.displayName == displayName)
                    return summary.id;
            }
        }
        return {};
    }

    // Selects the conversation and waits until its history is on screen.
    void open(const QString& conversationId)
    {
        ASSERT_FALSE(conversationId.isEmpty());
        m_app->state().workspace.setSelectedConversationId(conversationId);
        ASSERT_TRUE(waitUntil([&] {
            return view()->conversationId() == conversationId && !view()->loading() &&
                   view()->hasSummary();
        }));
    }

    // Types into the composer as the user would.
    void type(const QString& text)
    {
        QQuickItem* input = item("conversationInput");
        ASSERT_TRUE(input);
        input->setProperty("text", text);
    }
    QString typed() { return item("conversationInput")->property("text").toString(); }

    void click(const QString& objectName)
    {
        QQuickItem* button = item(objectName);
        ASSERT_TRUE(button) << objectName.toStdString();
        ASSERT_TRUE(button->isEnabled()) << objectName.toStdString();
        QMetaObject::invokeMethod(button, "clicked");
    }

    QString userIdOf(const QString& identifier)
    {
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        return answer.json.toObject().value("user").toObject().value("id").toString();
    }
    void inject(const QJsonObject& injection)
    {
        ASSERT_LT(m_service->control("POST", "/control/inject", injection).status, 300);
    }
    void clearRecorded() { m_service->control("DELETE", "/control/requests"); }
    // "METHOD /path" of every request since the last clear, in order.
    QStringList recorded()
    {
        QStringList lines;
        for (const QJsonValue& entry :
             m_service->control("GET", "/control/requests").json.toArray())
            lines << entry.toObject().value("method").toString() + ' ' +
                         entry.toObject().value("path").toString();
        return lines;
    }

    bool toasted(state::ToastKind kind, const QString& message)
    {
        const auto& toasts = m_app->state().toasts.toasts();
        return std::any_of(toasts.begin(), toasts.end(), [&](const state::Toast& toast) {
            return toast.type == kind && toast.message == message;
        });
    }

    // How many listed messages of the open conversation read `content`.
    int listed(const QString& content)
    {
        const auto* messages = view()->messages();
        int count = 0;
        for (int row = 0; row < messages->rowCount(); ++row)
            count += messages->data(messages->index(row), views::MessageListModel::ContentRole)
                         .toString() == content;
        return count;
    }

    QQuickItem* m_page = nullptr;
    views::WorkspaceModel* m_workspace = nullptr;
};

} // namespace parlino::test
