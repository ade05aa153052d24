// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WakeSignal.h"

#include "platform/posix/OwnedFd.h"

#include <fcntl.h>
#include <unistd.h>

namespace dupsweep {

struct WakeSignal::Ends {
    OwnedFd read;
    OwnedFd write;
};

// Without a pipe a waiter looks again soon: slower to stop, never stuck.
WakeSignal::WakeSignal() : m_ends(std::make_unique<Ends>()) {
    int fds[2];
    if (OpenPipe(fds, O_NONBLOCK)) {
        m_ends->read = OwnedFd(fds[0]);
        m_ends->write = OwnedFd(fds[1]);
    }
}

WakeSignal::~WakeSignal() = default;

int WakeSignal::Descriptor() const {
    return m_ends->read.Get();
}

void WakeSignal::Raise() {
    // A full pipe is readable already: the byte not written is not missed.
    const char byte = 1;
    [[maybe_unused]] const auto written = write(m_ends->write.Get(), &byte, 1);
}

void WakeSignal::Clear() {
    char bytes[64];
    while (read(m_ends->read.Get(), bytes, sizeof bytes) > 0) {
    }
}

} // namespace dupsweep
