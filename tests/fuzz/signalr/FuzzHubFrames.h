#pragma once

#include <cstddef>
#include <cstdint>

// Feeds one input to the hub frame decoder and aborts when an invariant breaks.
// Input: byte 0 chooses the handshake phase (bit 0) and the size limit (bits 1-3: 32 << n bytes);
// the rest is a sequence of transport messages separated by 0xFF, a byte UTF-8 never contains.
int parlinoFuzzHubFrames(const uint8_t* data, size_t size);
