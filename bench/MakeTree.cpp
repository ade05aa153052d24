// SPDX-License-Identifier: GPL-3.0-or-later
// dupsweep-maketree: writes a deterministic tree of files for the benchmarks.
//
//   dupsweep-maketree --files N [--bytes TOTAL] [--copies 0.15] [--same-size 0.10]
//                     [--min-size A] [--max-size B] [--seed 1] OUTDIR
//
// N files in nested folders. A share (--copies) are byte copies of other files,
// some in other folders and under other names; a share (--same-size) have the
// size of another file but different content (half of those differ only in one
// byte near the end, so a tool that looks only at the start cannot tell them
// apart). Sizes are drawn evenly from [A, B]; without them from [0, 2*TOTAL/N].
// Sizes take K, M and G suffixes (powers of 1024). The same arguments always
// give the same tree.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

struct Options {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    double copies = 0.15;
    double sameSize = 0.10;
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = 0;
    bool sizeRangeGiven = false;
    std::uint64_t seed = 1;
    std::string outDir;
};

// splitmix64: a small, fast generator whose output depends only on its seed.
class Random {
  public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Evenly in [lo, hi].
    std::uint64_t Between(std::uint64_t lo, std::uint64_t hi) {
        return hi <= lo ? lo : lo + Next() % (hi - lo + 1);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  private:
    std::uint64_t m_state;
};

[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr,
                 "dupsweep-maketree: %s\nusage: dupsweep-maketree --files N [--bytes TOTAL] "
                 "[--copies 0.15] [--same-size 0.10] [--min-size A --max-size B] [--seed 1] "
                 "OUTDIR\n",
                 why.c_str());
    std::exit(2);
}

std::uint64_t ParseSize(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || value < 0)
        Usage("not a size: " + text);
    double scale = 1;
    const std::string suffix = end;
    if (suffix == "K" || suffix == "k")
        scale = 1024.0;
    else if (suffix == "M" || suffix == "m")
        scale = 1024.0 * 1024;
    else if (suffix == "G" || suffix == "g")
        scale = 1024.0 * 1024 * 1024;
    else if (!suffix.empty())
        Usage("not a size: " + text);
    return static_cast<std::uint64_t>(value * scale);
}

double ParseShare(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || value < 0 || value > 1)
        Usage("not a share between 0 and 1: " + text);
    return value;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool minGiven = false;
    bool maxGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--files")
            o.files = ParseSize(value());
        else if (arg == "--bytes")
            o.bytes = ParseSize(value());
        else if (arg == "--copies")
            o.copies = ParseShare(value());
        else if (arg == "--same-size")
            o.sameSize = ParseShare(value());
        else if (arg == "--min-size")
            o.minSize = ParseSize(value()), minGiven = true;
        else if (arg == "--max-size")
            o.maxSize = ParseSize(value()), maxGiven = true;
        else if (arg == "--seed")
            o.seed = ParseSize(value());
        else if (!arg.empty() && arg[0] == '-')
            Usage("unknown option " + arg);
        else if (o.outDir.empty())
            o.outDir = arg;
        else
            Usage("only one OUTDIR");
    }
    if (o.files == 0 || o.outDir.empty())
        Usage("--files and OUTDIR are needed");
    o.sizeRangeGiven = minGiven || maxGiven;
    if (!maxGiven) {
        if (o.bytes == 0 && !minGiven)
            Usage("give --bytes or --max-size");
        o.maxSize = std::max(o.minSize, 2 * o.bytes / o.files);
    }
    if (o.maxSize < o.minSize)
        Usage("--max-size below --min-size");
    if (o.copies + o.sameSize > 1)
        Usage("--copies and --same-size add up to more than 1");
    return o;
}

// What one file holds: a byte stream from `contentSeed`, `size` long, with one
// byte changed at `flipAt` when that is below the size.
struct Content {
    std::uint64_t contentSeed = 0;
    std::uint64_t size = 0;
    std::uint64_t flipAt = UINT64_MAX;
};

struct FilePlan {
    Content content;
    std::size_t folder = 0;
    std::string name;
};

struct TreePlan {
    std::vector<std::string> folders; // relative, each ending in "/" (the first is "")
    std::vector<FilePlan> files;
};

std::vector<std::string> PlanFolders(std::size_t count, Random& rng) {
    std::vector<std::string> folders{""};
    // Each new folder goes under a random earlier one: a tree of varied depth.
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t parent = rng.Next() % folders.size();
        char name[32];
        std::snprintf(name, sizeof name, "dir%05zu/", i);
        folders.push_back(folders[parent] + name);
    }
    return folders;
}

std::string FileName(std::size_t index, Random& rng) {
    char name[64];
    // A few names with a blank and a letter outside ASCII, as real trees have.
    if (rng.Next() % 50 == 0)
        std::snprintf(name, sizeof name, "photo %zu \xC3\xA9t\xC3\xA9.jpg", index);
    else
        std::snprintf(name, sizeof name, "f%07zu.dat", index);
    return name;
}

TreePlan PlanTree(const Options& o) {
    Random rng(o.seed);
    TreePlan plan;
    plan.folders = PlanFolders(std::max<std::size_t>(1, o.files / 60), rng);

    const auto copyCount = static_cast<std::size_t>(static_cast<double>(o.files) * o.copies);
    const std::size_t uniqueCount = o.files - copyCount;
    auto sameCount = static_cast<std::size_t>(static_cast<double>(o.files) * o.sameSize);
    sameCount = std::min(sameCount, uniqueCount / 2 * 2);

    plan.files.reserve(o.files);
    for (std::size_t i = 0; i < uniqueCount; ++i) {
        FilePlan f;
        f.content = {rng.Next(), rng.Between(o.minSize, o.maxSize), UINT64_MAX};
        // Same-size files come in pairs: the second takes the first one's size.
        if (i < sameCount && i % 2 == 1) {
            const Content& partner = plan.files[i - 1].content;
            f.content.size = std::max<std::uint64_t>(partner.size, 1);
            plan.files[i - 1].content.size = f.content.size;
            if (rng.Next() % 2 == 0) {
                // Same bytes but one near the end: only a full read tells them apart.
                f.content.contentSeed = partner.contentSeed;
                f.content.flipAt =
                    f.content.size - 1 - rng.Next() % std::min<std::uint64_t>(f.content.size, 4096);
            }
        }
        f.folder = rng.Next() % plan.folders.size();
        f.name = FileName(i, rng);
        plan.files.push_back(std::move(f));
    }
    // Paths taken so far, so that no copy overwrites another file.
    std::unordered_set<std::string> taken;
    for (const FilePlan& f : plan.files)
        taken.insert(plan.folders[f.folder] + f.name);
    for (std::size_t i = 0; i < copyCount; ++i) {
        const FilePlan& source = plan.files[rng.Next() % uniqueCount];
        FilePlan copy;
        copy.content = source.content;
        copy.folder = rng.Next() % plan.folders.size();
        // Half keep their name in another folder; the rest get a name of their own.
        copy.name = source.name;
        if (rng.Next() % 2 == 0 || !taken.insert(plan.folders[copy.folder] + copy.name).second) {
            copy.name = "copy " + FileName(uniqueCount + i, rng);
            taken.insert(plan.folders[copy.folder] + copy.name);
        }
        plan.files.push_back(std::move(copy));
    }
    return plan;
}

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create folder " + path + ": " + std::strerror(errno));
}

void WriteFile(const std::string& path, const Content& content, unsigned char* buffer,
               std::size_t bufferSize) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    Random stream(content.contentSeed);
    std::uint64_t written = 0;
    while (written < content.size) {
        const auto chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, content.size - written));
        for (std::size_t k = 0; k < chunk; k += 8) {
            const std::uint64_t word = stream.Next();
            std::memcpy(buffer + k, &word, std::min<std::size_t>(8, chunk - k));
        }
        if (content.flipAt >= written && content.flipAt < written + chunk)
            buffer[content.flipAt - written] ^= 0x5A;
        for (std::size_t done = 0; done < chunk;) {
            const ssize_t n = write(fd, buffer + done, chunk - done);
            if (n < 0) {
                close(fd);
                throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
            }
            done += static_cast<std::size_t>(n);
        }
        written += chunk;
    }
    close(fd);
}

void WriteTree(const Options& o, const TreePlan& plan) {
    std::string root = o.outDir;
    if (root.back() != '/')
        root += '/';
    MakeFolder(root);
    for (const std::string& folder : plan.folders)
        if (!folder.empty())
            MakeFolder(root + folder);
    constexpr std::size_t kBufferSize = 1 << 20; // a multiple of 8
    auto buffer = std::make_unique<unsigned char[]>(kBufferSize);
    for (const FilePlan& f : plan.files)
        WriteFile(root + plan.folders[f.folder] + f.name, f.content, buffer.get(), kBufferSize);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    try {
        const TreePlan plan = PlanTree(options);
        WriteTree(options, plan);
        std::uint64_t total = 0;
        for (const FilePlan& f : plan.files)
            total += f.content.size;
        std::printf("%zu files, %llu bytes, %zu folders in %s\n", plan.files.size(),
                    static_cast<unsigned long long>(total), plan.folders.size(),
                    options.outDir.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dupsweep-maketree: %s\n", e.what());
        return 1;
    }
    return 0;
}
