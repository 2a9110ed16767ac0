#pragma once

// One interface of the client (state, actions, hub) without its window, so only the test's own
// view models act; signed in as the demo user with the workspace loaded, beside the service's
// control and other demo users' clients.

#include "ClientHarness.h"
#include "context/AppContext.h"
#include "host/platform/fake/FakeSaveDialog.h"
#include "service/SecretStore.h"
#include "service/rest/MessageApi.h"
#include "state/AppState.h"

#include <QCoro/QCoroTask>
#include <TestUtil.h>
#include <ViewTestSupport.h>

namespace parlino::test {

class MessagingFixture : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        context::Desktop desktop;
        desktop.saveDialog = &saveDialog;
        m_context = std::make_unique<context::AppContext>(m_secrets, desktop);
        bool signedIn = false;
        QCoro::waitFor([](context::AppContext* context, QString identifier, QString password,
                          bool& out) -> QCoro::Task<> {
            out = (co_await context->actions().auth().signIn(identifier, password)).ok();
        }(app(), service->demoIdentifier(), service->demoPassword(), signedIn));
        ASSERT_TRUE(signedIn);
        QCoro::waitFor(app()->actions().workspace().startupLoad());
        ASSERT_TRUE(waitUntil([&] { return state().realtime.status() == "connected"; }, 10000));
        ASSERT_TRUE(
            waitUntil([&] { return state().servers.activeChannelId().has_value(); }, 10000));
        general = *state().servers.activeChannelId();
    }
    void TearDown() override
    {
        if (app() && app()->authenticated())
            QCoro::waitFor(state().auth.logout());
        m_context.reset();
    }

    context::AppContext* app() const { return m_context.get(); }
    state::AppState& state() const { return app()->state(); }
    views::ViewContext& views() const { return app()->views(); }

    // Posts as another demo user; the message reaches the client through the hub.
    void postAs(TestClient& client, const QString& channelId, const QString& content)
    {
        service::messageApi::ChannelMessageDraft draft;
        draft.content = content;
        const auto sent = sync(service::messageApi::send(client.api, channelId, draft));
        EXPECT_TRUE(sent.ok());
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const auto& toast : state().toasts.toasts())
            texts << toast.message;
        return texts;
    }

    QString general;
    host::FakeSaveDialog saveDialog;
    EnglishScope m_english;
    service::MemorySecretStore m_secrets;
    std::unique_ptr<context::AppContext> m_context;
};

} // namespace parlino::test
