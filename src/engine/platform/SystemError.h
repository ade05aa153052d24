// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace dupsweep {

// Why the system refused something, in its own words, with the few kinds the
// engine acts on. No error number leaves the platform layer.
struct SystemError {
    enum class Kind {
        None,
        NotFound,    // nothing of that name
        Denied,      // no permission
        NotAllowed,  // there, but a link, a device or another kind than asked for
        Replaced,    // a folder of that name, but not the one the search found
        TooManyOpen, // the process or the system has no descriptor left; may pass
        Busy,        // held by someone else for now (a lock, a lease)
        Unsupported, // the file system offers no such thing
        Stopped,     // not the system's refusal: the work was asked to stop
        Other,
    };
    Kind kind = Kind::None;
    std::string text;

    explicit operator bool() const { return kind != Kind::None; }
};

} // namespace dupsweep
