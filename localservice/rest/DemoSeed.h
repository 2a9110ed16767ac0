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

} // namespace ls
