// SPDX-License-Identifier: GPL-3.0-or-later
// find --json read back with the JSON library and held against the plain
// list of the same folders: three groups, a name that is not UTF-8, a name
// with a backslash, and a file that cannot be read.

#include "TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace dupsweep;
using testing::ElementsAre;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFd(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// Runs a program without a shell, so that paths go through byte for byte;
// stderr goes to a file, so that the two streams cannot block each other.
Outcome RunProgram(const std::vector<std::string>& argv, const std::string& errFile) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(pipeFds[1], 1);
        dup2(err, 2);
        close(pipeFds[0]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Outcome run;
    run.out = ReadFd(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = test::ReadAll(errFile);
    return run;
}

// A path from the document, back to its bytes: a string is the path itself;
// an object's "escaped" field spells it with the escapes the README
// describes (\\ and \xHH).
std::string Unescape(const std::string& text);

std::string PathOf(const nlohmann::json& value) {
    if (value.is_string())
        return value.get<std::string>();
    return Unescape(value.at("escaped").get<std::string>());
}

std::string Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'x' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += kind;
        }
    }
    return bytes;
}

std::vector<std::string> SplitAtNul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

std::string LastLine(const std::string& text) {
    const std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
    const std::size_t start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// Permissions bind only an ordinary user: as root the program runs as nobody,
// who must reach it and the fixture.
std::vector<std::string> AsOrdinaryUser() {
    if (geteuid() != 0)
        return {};
    return {"runuser", "-u", "nobody", "--"};
}

} // namespace

TEST(FindJson, HoldsTheGroupsOfThePlainListAndWhatCouldNotBeRead) {
    test::TempTree tree;
    const std::string root = tree.Root();
    const std::string kept1 = tree.Write("a1.txt", "alpha");
    const std::string listed1a = tree.Write("sub/a2.txt", "alpha");
    const std::string listed1b = tree.Write("sub/a3.txt", "alpha");
    const std::string kept2 = tree.Write("b1", "bravo!");
    const std::string listed2 = tree.Write("b\xff\x01-2", "bravo!"); // not UTF-8, a control byte
    const std::string kept3 = tree.Write("c\\1", "charlie!");        // a backslash
    const std::string listed3 = tree.Write("c2", "charlie!");
    tree.Write("d", "delta");
    const std::string secret = tree.Write("secret", "alpha");
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(secret.c_str(), 0200), 0);

    const std::vector<std::string> asUser = AsOrdinaryUser();
    if (!asUser.empty()) {
        std::vector<std::string> probe = asUser;
        probe.insert(probe.end(), {"test", "-x", DUPSWEEP_CLI, "-a", "-r", kept1});
        if (RunProgram(probe, "/dev/null").status != 0)
            GTEST_SKIP() << "nobody cannot run " << DUPSWEEP_CLI << " on the fixture";
    }
    test::TempTree scratch; // stderr, outside the folder searched
    auto find = [&](std::vector<std::string> options) {
        std::vector<std::string> argv = asUser;
        argv.insert(argv.end(), {DUPSWEEP_CLI, "find", "-r"});
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(root);
        return RunProgram(argv, scratch.Path("stderr"));
    };

    const Outcome plain = find({"-0"});
    ASSERT_EQ(plain.status, 3) << plain.err;
    const std::vector<std::string> list = SplitAtNul(plain.out);
    ASSERT_THAT(list, ElementsAre(listed2, listed3, listed1a, listed1b)); // case-blind order

    const Outcome json = find({"--json"});
    ASSERT_EQ(json.status, 3) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out); // throws unless one document

    // Every listed file of the plain list once, each group in list order,
    // the groups in the order of their first listed file.
    std::vector<std::string> fromGroups;
    std::vector<std::size_t> firstPlaces;
    for (const auto& group : document.at("groups")) {
        std::size_t previous = 0;
        bool first = true;
        for (const auto& listed : group.at("listed")) {
            fromGroups.push_back(PathOf(listed));
            const auto place = std::find(list.begin(), list.end(), fromGroups.back());
            ASSERT_NE(place, list.end()) << fromGroups.back();
            const auto index = static_cast<std::size_t>(place - list.begin());
            if (first)
                firstPlaces.push_back(index);
            EXPECT_TRUE(first || index > previous) << "list order within a group";
            previous = index;
            first = false;
        }
    }
    EXPECT_TRUE(std::is_sorted(firstPlaces.begin(), firstPlaces.end()));
    std::vector<std::string> sortedList = list;
    std::sort(sortedList.begin(), sortedList.end());
    std::sort(fromGroups.begin(), fromGroups.end());
    EXPECT_EQ(fromGroups, sortedList);

    // The kept file and the size of each group, found by its listed ones.
    const struct {
        std::string kept;
        std::vector<std::string> listed;
        std::uint64_t size;
    } groups[] = {{kept2, {listed2}, 6}, {kept3, {listed3}, 8}, {kept1, {listed1a, listed1b}, 5}};
    ASSERT_EQ(document.at("groups").size(), std::size(groups));
    for (std::size_t i = 0; i < std::size(groups); ++i) {
        const auto& group = document.at("groups")[i];
        EXPECT_EQ(PathOf(group.at("kept")), groups[i].kept);
        EXPECT_EQ(group.at("size").get<std::uint64_t>(), groups[i].size);
        std::vector<std::string> listed;
        for (const auto& path : group.at("listed"))
            listed.push_back(PathOf(path));
        EXPECT_EQ(listed, groups[i].listed);
    }
    // The two forms, as the README shows them: a UTF-8 path as itself, its
    // backslash single, and the bytes of one that is not UTF-8 spelled out,
    // its control written as JSON writes it.
    EXPECT_EQ(document.at("groups")[0].at("listed")[0],
              nlohmann::json({{"escaped", root + "/b\\xff\x01-2"}}));
    EXPECT_THAT(json.out, testing::HasSubstr("/b\\\\xff\\u0001-2\""));
    EXPECT_EQ(document.at("groups")[1].at("kept"), root + "/c\\1");

    // The figures are those of the summary line, which stderr still ends with.
    const auto& summary = document.at("summary");
    EXPECT_EQ(summary.at("text"), LastLine(plain.err));
    EXPECT_EQ(LastLine(json.err), LastLine(plain.err));
    EXPECT_EQ(summary.at("scanned_files"), 9);
    EXPECT_EQ(summary.at("listed_files"), list.size());
    EXPECT_EQ(summary.at("listed_bytes"), 6 + 8 + 5 + 5);
    EXPECT_EQ(summary.at("unreadable"), 1);

    // The file that could not be read, as stderr names it.
    ASSERT_EQ(document.at("unreadable").size(), 1u);
    const auto& failure = document.at("unreadable")[0];
    EXPECT_EQ(failure.at("type"), "file");
    EXPECT_EQ(PathOf(failure.at("path")), secret);
    EXPECT_EQ(failure.at("reason"), "Permission denied");
    EXPECT_THAT(json.err, testing::HasSubstr("cannot read file " + secret + ": Permission denied"));
}
