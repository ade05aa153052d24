// SPDX-License-Identifier: GPL-3.0-or-later
// dupsweep-bench-delete: times the deletion of what one pass listed, apart
// from the pass.
//
//   dupsweep-bench-delete [--cold] FOLDER
//
// Runs one pass over FOLDER with its subfolders, then DELETES every listed
// copy in FOLDER as `dupsweep-cli delete` does, and prints the seconds of
// each and how many files went. Right after the pass the files are in
// memory (warm); with --cold the page cache is dropped between the two
// (root only), so the deletion's last compare reads from the disk.

#include "actions/ListActions.h"
#include "pass/SearchPass.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace dupsweep;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool DropPageCache() {
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    return static_cast<bool>(drop.flush());
}

} // namespace

int main(int argc, char** argv) {
    bool cold = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cold") == 0)
            cold = true;
        else
            folder = argv[i];
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: dupsweep-bench-delete [--cold] FOLDER\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    SearchResult pass = RunSearchPass({{folder}, {"*.*"}, true}, [](const std::string&) {});
    const double passSeconds = SecondsSince(start);
    if (cold && !DropPageCache()) {
        std::fprintf(stderr, "dupsweep-bench-delete: --cold needs root to drop the page cache\n");
        return 1;
    }
    start = std::chrono::steady_clock::now();
    const DeletionCounts counts = RemoveAllListed(pass.duplicates);
    const double deleteSeconds = SecondsSince(start);
    std::printf("pass %.3f s, deletion %.3f s, deleted %zu, kept %zu\n", passSeconds, deleteSeconds,
                counts.deleted, counts.kept);
    return counts.kept == 0 ? 0 : 1;
}
