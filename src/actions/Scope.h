#pragma once

namespace parlino::service {
class ApiClient;
}
namespace parlino::state {
class AppState;
}
namespace parlino::realtime {
class HubClient;
}

namespace parlino::actions {

class VoiceService;

// What every action reaches. The objects outlive the actions that hold this.
struct Scope
{
    state::AppState& state;
    service::ApiClient& api;
    realtime::HubClient& hub;
    // The voice session: the rooms the user is in and the rosters the views show.
    VoiceService& voice;
};

} // namespace parlino::actions
