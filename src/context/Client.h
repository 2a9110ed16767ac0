#pragma once

// The composition root on top of everything: the host over this client's interfaces.

#include "host/HostApp.h"

namespace parlino::context {

class AppContext;

// Builds an AppContext per interface over the host's platform: its keychain, its notifier, its
// main window.
host::InterfaceFactory interfaceFactory();
// The interface the host shows now, if any.
AppContext* currentContext(const host::HostApp& host);

// The process entry; returns when the event loop ends.
int run(int argc, char** argv);

} // namespace parlino::context
