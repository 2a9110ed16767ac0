#pragma once

// The whole client over the fake platform, signed in as the demo user with the workspace loaded,
// beside the service's control and other demo users' clients.

#include "ClientHarness.h"
#include "context/AppContext.h"
#include "context/Client.h"
#include "host/HostApp.h"
#include "service/rest/MessageApi.h"
#include "state/AppState.h"

#include <QCoro/QCoroTask>
#include <TestUtil.h>

namespace parlino::test {

class MessagingFixture : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        m_host =
            std::make_unique<host::HostApp>(host::Platform::fake(), context::interfaceFactory());
        const auto error = m_host->start({});
        ASSERT_FALSE(error) << error->toStdString();
        bool signedIn = false;
        QCoro::waitFor([](context::AppContext* context, QString identifier, QString password,
                          bool& out) -> QCoro::Task<> {
            out = (co_await context->actions().auth().signIn(identifier, password)).ok();
        }(app(), service->demoIdentifier(), service->demoPassword(), signedIn));
        ASSERT_TRUE(signedIn);
        QCoro::waitFor(app()->actions().workspace().startupLoad());
        ASSERT_TRUE(waitUntil([&] { return state().realtime.status() == "connected"; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return state().servers.activeChannelId().has_value(); }, 10000));
        general = *state().servers.activeChannelId();
    }
    void TearDown() override
    {
        if (app() && app()->authenticated())
            QCoro::waitFor(state().auth.logout());
        m_host.reset();
    }

    context::AppContext* app() const { return context::currentContext(*m_host); }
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
    std::unique_ptr<host::HostApp> m_host;
};

} // namespace parlino::test
