// The client as it starts for someone who signed in before: the same program as parlino, except
// that the session the keychain would hold arrives on stdin, with the service's origin. Once the
// workspace is loaded it says so on stdout and goes on idling like the real client.
#include "context/Client.h"
#include "host/MainWindow.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/Session.h"
#include "views/workspace/WorkspaceModel.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace parlino;

bool workspaceLoaded()
{
    auto* window = qobject_cast<host::MainWindow*>(
        host::findWindow(QString::fromLatin1(host::kMainWindowLabel)));
    QQuickItem* root = window ? window->rootObject() : nullptr;
    auto* model = root ? root->findChild<views::WorkspaceModel*>() : nullptr;
    return model && !model->loading() && model->stage() == views::WorkspaceModel::TextStage;
}

void reportWhenLoaded()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (!workspaceLoaded())
            return;
        poll->deleteLater();
        std::printf("loaded\n");
        std::fflush(stdout);
    });
    poll->start(10);
}

} // namespace

int main(int argc, char** argv)
{
    std::string line;
    std::getline(std::cin, line);
    const QJsonObject handOver = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    const QString origin = handOver.value("origin").toString();
    const auto session = service::SessionRecord::fromJson(handOver);
    if (origin.isEmpty() || !session) {
        std::fprintf(stderr, "expected the session and the origin on stdin\n");
        return 2;
    }
    service::Endpoints::overrideOrigins(origin, origin);

    return host::run(argc, argv, context::interfaceFactory(), [&record = *session] {
        auto platform = host::Platform::native();
        platform->secrets = std::make_unique<service::MemorySecretStore>();
        QNetworkAccessManager network;
        service::Session(*platform->secrets, network).saveSession(record);
        reportWhenLoaded();
        return platform;
    });
}
