#pragma once

#include <QString>

namespace ls {

class Core;

struct DemoAccount
{
    QString identifier;
    QString password;
};

// Fills an empty store with users, two servers, friends and conversations; the sign-in of the
// demo account, whose password is random per seeding.
DemoAccount seedDemo(Core& core);

// Adds `count` generated members (with four roles of their own, three of them hoisted) to an
// existing server, for trying the client with a large member list.
bool populateServer(Core& core, const QString& serverId, int count, QString* error = nullptr);

} // namespace ls
