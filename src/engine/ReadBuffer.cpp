#include "ReadBuffer.h"

#include <memory>

namespace dupsweep {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

std::span<unsigned char> Block(int which) {
    thread_local std::unique_ptr<unsigned char[]> blocks[2];
    if (!blocks[which])
        blocks[which] = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    return {blocks[which].get(), kBlockSize};
}

} // namespace

std::span<unsigned char> ReadBuffer() {
    return Block(0);
}
std::span<unsigned char> SecondReadBuffer() {
    return Block(1);
}

} // namespace dupsweep
