// SPDX-License-Identifier: GPL-3.0-or-later
// What the progress printer writes: a terminal's one line carries the share
// reached and what the content index spared, the --progress lines only the
// texts themselves (a candidate's line ends with its path, which scripts read
// to the end of the line).

#include "ProgressPrinter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace dupsweep;
using namespace dupsweep::cli;

namespace {

// Everything a printer wrote, once it is done.
std::string Written(ProgressStyle style, const PassAmount& amount) {
    std::FILE* stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    {
        ProgressPrinter printer(style, stream);
        printer.SetAmount(amount);
        printer.Show("All=3 Tek- 1Test a b.txt");
    }
    std::string out(4096, '\0');
    std::rewind(stream);
    out.resize(std::fread(out.data(), 1, out.size(), stream));
    std::fclose(stream);
    return out;
}

PassAmount ContentAmount(std::uint64_t read, std::uint64_t known) {
    PassAmount amount;
    amount.phase = PassAmount::Phase::Content;
    amount.bytesDone = 25;
    amount.bytesTotal = 100;
    amount.filesRead = read;
    amount.filesKnown = known;
    return amount;
}

TEST(ProgressPrinter, TheTerminalLineSaysWhatTheIndexSparedOnceItSparedARead) {
    EXPECT_EQ(Written(ProgressStyle::Terminal, ContentAmount(2, 7)),
              "\r\033[K25% Read= 2 Known= 7  All=3 Tek- 1Test a b.txt");
    EXPECT_EQ(Written(ProgressStyle::Terminal, ContentAmount(2, 0)),
              "\r\033[K25% All=3 Tek- 1Test a b.txt");
}

TEST(ProgressPrinter, EveryLineIsTheTextAloneEndingWithItsPath) {
    EXPECT_EQ(Written(ProgressStyle::Lines, ContentAmount(2, 7)), "All=3 Tek- 1Test a b.txt\n");
    EXPECT_EQ(Written(ProgressStyle::None, ContentAmount(2, 7)), "");
}

} // namespace
