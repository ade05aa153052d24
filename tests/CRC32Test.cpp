// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass/CRC32.h"
#include "TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace dupsweep;
using dupsweep::test::TempTree;

namespace {

// Checks the CRC-32 table, the incremental update and the whole-file checksum against known sums
// and against each other. UpdateCRC32 leaves the starting value of all ones and the final
// inversion to its caller, so Checksum supplies both; FileCRC32 delivers a finished sum. The file
// tests tell three outcomes apart: flag 0 with a sum, flag 1 with sum 0 after a short read, and
// ChecksumOpenError with flag 0.
std::uint32_t Checksum(std::string_view bytes) {
    std::uint32_t reg = 0xFFFFFFFFu;
    if (!bytes.empty())
        UpdateCRC32(bytes.data(), static_cast<std::uint32_t>(bytes.size()), reg);
    return reg ^ 0xFFFFFFFFu;
}

// Starts with values no test here expects, so a result that FileCRC32 failed to write shows up.
struct FileResult {
    std::uint32_t crc = 0xDEADBEEF;
    std::int16_t flag = -1;
};

FileResult FileChecksum(const std::string& path) {
    FileResult r;
    FileCRC32(path, r.crc, r.flag);
    return r;
}

} // namespace

TEST(CRC32, TableIsTheReflectedStandardTable) {
    EXPECT_EQ(CRC32Table[0], 0x00000000u);
    // Tells the bit order: the unreflected table has 0x04C11DB7 here.
    EXPECT_EQ(CRC32Table[1], 0x77073096u);
    EXPECT_EQ(CRC32Table[255], 0x2D02EF8Du);
}

TEST(CRC32, CheckValues) {
    EXPECT_EQ(Checksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(Checksum("abc"), 0x352441C2u);
    EXPECT_EQ(Checksum(""), 0x00000000u);
}

TEST(CRC32, SplittingTheBytesChangesNothing) {
    std::string data;
    // 37 is odd, so the bytes run through all 256 values before repeating; i = 7 gives 270, stored
    // as 14.
    for (int i = 0; i < 1000; ++i)
        data.push_back(static_cast<char>(i * 37 + 11));
    const std::uint32_t whole = Checksum(data);
    // Cuts at 1 and 999 leave a single byte on one side. The register passes from part to part as
    // it is; inverting it between them would change the sum.
    for (std::size_t cut : {1u, 7u, 500u, 999u}) {
        std::uint32_t reg = 0xFFFFFFFFu;
        UpdateCRC32(data.data(), static_cast<std::uint32_t>(cut), reg);
        UpdateCRC32(data.data() + cut, static_cast<std::uint32_t>(data.size() - cut), reg);
        EXPECT_EQ(reg ^ 0xFFFFFFFFu, whole) << "cut at " << cut;
    }
}

TEST(FileCRC32, ChecksumsWholeFiles) {
    TempTree tree;
    struct Case {
        const char* content;
        std::uint32_t crc;
    };
    for (const Case& c : {Case{"123456789", 0xCBF43926u}, Case{"abc", 0x352441C2u},
                          Case{"", 0x00000000u}, Case{"x", Checksum("x")}}) {
        // The cases share one file name, so Write has to replace the content: bytes left from
        // "123456789" would spoil the sum of "abc".
        const FileResult r = FileChecksum(tree.Write("f", c.content));
        EXPECT_EQ(r.crc, c.crc) << c.content;
        EXPECT_EQ(r.flag, 0) << c.content;
    }
}

TEST(FileCRC32, SingleChangedByteChangesTheChecksum) {
    TempTree tree;
    std::string content(100'000, 'q');
    const auto a = FileChecksum(tree.Write("a", content));
    // A CRC-32 detects every change confined to one byte, so the two sums cannot collide by
    // chance.
    content[54'321] = 'r';
    const auto b = FileChecksum(tree.Write("b", content));
    EXPECT_NE(a.crc, b.crc);
}

TEST(FileCRC32, FilesThatCannotBeOpenedFailWithTheOpenKind) {
    TempTree tree;
    tree.MakeDir("dir");
    const std::string fifo = tree.Path("fifo");
    // A plain blocking open for reading would hang here, as no writer ever comes.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // The link leads to a readable file, so its failure comes from being a link and not from a
    // missing target.
    const std::string target = tree.Write("target", "abc");
    const std::string link = tree.Path("link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    for (const std::string& path : {tree.Path("missing"), tree.Path("dir"), fifo, link}) {
        std::uint32_t crc = 0;
        std::int16_t flag = -1;
        EXPECT_THROW(FileCRC32(path, crc, flag), ChecksumOpenError) << path;
        // The flag is cleared even when the open throws, so 1 is left to mean a short read.
        EXPECT_EQ(flag, 0) << path;
    }
}

// A pass's files may leave their path to be made only when something is
// said of them: an open that fails still names the file, and one that works
// makes no path at all.
TEST(FileCRC32, APathMadeOnDemandIsMadeOnlyToNameAFailure) {
    TempTree tree;
    const std::string present = tree.Write("present", "abc");
    int made = 0;
    // The order matters, as both rounds share the counter: the present file must leave it at 0 for
    // the missing one to bring it to exactly 1.
    for (const std::string& path : {present, tree.Path("missing")}) {
        FileLocation location{{}, [path](ReadOnlyFile& file) { return file.Open(path); }};
        location.pathOf = [&made, path] {
            ++made;
            return path;
        };
        std::uint32_t crc = 0;
        std::int16_t flag = -1;
        if (path == present) {
            FileCRC32(location, crc, flag);
            EXPECT_EQ(crc, Checksum("abc"));
            EXPECT_EQ(made, 0);
            continue;
        }
        try {
            FileCRC32(location, crc, flag);
            ADD_FAILURE() << "opened " << path;
        } catch (const ChecksumOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot open " + path);
        }
        EXPECT_EQ(made, 1);
    }
}

TEST(FileCRC32, FewerBytesThanTheSizeSetTheErrorFlag) {
    // A sysfs attribute claims a size of a page but holds only a short text:
    // the same short read as a file that shrank after it was opened.
    const std::string path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat st {};
    // Skips where the attribute is absent or the claimed size is not 4096, since the short read is
    // then not assured.
    if (stat(path.c_str(), &st) != 0 || st.st_size != 4096)
        GTEST_SKIP() << "no sysfs attribute with a short read here";
    const FileResult r = FileChecksum(path);
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.crc, 0u);
}

TEST(FileCRC32, FilesOfTwoGibibytesAndMoreAreChecksummedWhole) {
    TempTree tree;
    const std::string path = tree.Path("sparse");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 2^31 + 1 is 2147483649, two more than a signed 32-bit size can hold. The LL keeps the shift
    // itself from overflowing an int.
    ASSERT_EQ(ftruncate(fd, (1LL << 31) + 1), 0); // zeros, stored sparse
    close(fd);
    const FileResult r = FileChecksum(path);
    EXPECT_EQ(r.flag, 0);
    // Zero bytes still change a register that starts as all ones, so a file read only in part
    // would give another sum.
    EXPECT_EQ(r.crc, 0xC64E0E30u); // CRC-32 of 2^31 + 1 zero bytes
}
