// SPDX-License-Identifier: GPL-3.0-or-later
// dupsweep-bench-noread: the peer a pass that reads nothing is measured
// against: the scan, the size phase and the order of the candidates of
// `dupsweep-cli find -r FOLDER`, then no content phase.
//
//   dupsweep-bench-noread FOLDER...
//
// Prints how many files were scanned and how many were candidates; it lists
// no file.

#include "pass/SearchPass.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace dupsweep;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dupsweep-bench-noread FOLDER...\n");
        return 2;
    }
    try {
        SearchInputs inputs{std::vector<std::string>(argv + 1, argv + argc), {"*.*"}, true};
        inputs.readContents = false;
        const SearchResult pass = RunSearchPass(inputs, ProgressFn{}); // no texts, as on a pipe
        std::printf("scanned %d, candidates %d\n", pass.totals.scannedCount,
                    pass.totals.candidateCount);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dupsweep-bench-noread: %s\n", e.what());
        return 1;
    }
    return 0;
}
