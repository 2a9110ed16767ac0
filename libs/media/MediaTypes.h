#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Plain types at the boundary of the media engine. Nothing here includes libwebrtc, so the rest
// of the library can hold sessions and tracks without paying for its headers.
namespace parlino::voice::media {

// Runs a callback on the owner's thread. libwebrtc calls back on its own threads; every callback
// the engine makes to its owner goes through this.
using Dispatcher = std::function<void(std::function<void()>)>;

struct SessionDescription
{
    enum class Type { Offer, Answer, PrAnswer, Rollback };
    Type type = Type::Offer;
    std::string sdp;
};

struct IceCandidate
{
    std::string sdpMid;
    int sdpMLineIndex = 0;
    std::string candidate;
};

struct IceServer
{
    std::vector<std::string> urls;
    std::string username;
    std::string credential;
};

struct PeerConfig
{
    std::vector<IceServer> iceServers;
    bool relayOnly = false;
};

enum class PeerState { New, Connecting, Connected, Disconnected, Failed, Closed };

// Success carries a value, failure a message; the message never contains secrets.
template <typename T> struct MediaResult
{
    T value{};
    std::string error;
    bool ok() const { return error.empty(); }
};

} // namespace parlino::voice::media
