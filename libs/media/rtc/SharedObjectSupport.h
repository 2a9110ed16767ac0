#pragma once

namespace parlino::voice::media {

// Whether the data libwebrtc's archive reaches in other libraries was found and copied when the
// shared object holding it loaded (see SharedObjectSupport.cpp). Nothing of libwebrtc may run
// in that shared object otherwise.
bool sharedObjectSupportReady();

} // namespace parlino::voice::media
