// SPDX-License-Identifier: GPL-3.0-or-later
// dupsweep-makedeep --deep N | --flat N OUTDIR
//
// Writes a tree of N folders and one pair of equal files: with --deep the
// folders lie one inside the other (each named "d"), one copy at the top and
// the other at the bottom; with --flat they all lie side by side in OUTDIR,
// the second copy in the last of them. Each folder is made in the one above
// it by its descriptor, so the depth is not bounded by what a path text holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteCopy(int folder, const char* name) {
    static const char kContent[] = "the same bytes at the top and at the bottom\n";
    const int file = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    const auto size = static_cast<ssize_t>(sizeof kContent - 1);
    const bool written = write(file, kContent, sizeof kContent - 1) == size;
    return close(file) == 0 && written;
}

int Fail(const char* what) {
    std::perror(what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "--deep") != 0 && std::strcmp(argv[1], "--flat") != 0)) {
        std::fprintf(stderr, "usage: dupsweep-makedeep --deep N | --flat N OUTDIR\n");
        return 2;
    }
    const bool deep = std::strcmp(argv[1], "--deep") == 0;
    const long count = std::strtol(argv[2], nullptr, 10);
    if (mkdir(argv[3], 0755) != 0)
        return Fail(argv[3]);
    const int top = open(argv[3], O_DIRECTORY | O_CLOEXEC);
    if (top < 0 || !WriteCopy(top, "top"))
        return Fail(argv[3]);
    int folder = top;
    for (long i = 0; i < count; ++i) {
        const std::string name = deep ? "d" : std::to_string(i);
        const int parent = deep ? folder : top;
        if (mkdirat(parent, name.c_str(), 0755) != 0)
            return Fail("mkdirat");
        const int next = openat(parent, name.c_str(), O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return Fail("openat");
        if (folder != top)
            close(folder);
        folder = next;
    }
    if (!WriteCopy(folder, "bottom"))
        return Fail("bottom");
    return 0;
}
