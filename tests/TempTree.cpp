// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempTree.h"
#include <cerrno>
#include <sys/mman.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace dupsweep::test {

// Delegates to the constructor below, so folders in the system's scratch place and in a chosen one
// are made and named the same way.
TempTree::TempTree() : TempTree(std::filesystem::temp_directory_path().string()) {}

TempTree::TempTree(const std::string& under) {
    // mkdtemp needs the six X at the end and writes the name it picked over them in place. Hence a
    // modifiable string, and m_root taken only after the call.
    std::string pattern = (std::filesystem::path(under) / "dupsweep-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_root = pattern;
}

TempTree::~TempTree() {
    // Errors go into ec throughout, as an exception must not leave a destructor. A failed
    // increment turns the iterator into the end one, which ends the walk.
    std::error_code ec;
    // Restore write permission first, so read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows links, so a link to a folder is skipped, or its target outside the tree
        // would change. The mode is set before the increment that would descend into the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0755);
    }
    // This sets ec anew, so an error left by the walk does not by itself bring rm in.
    std::filesystem::remove_all(m_root, ec);
    // Paths too long for one text: rm walks by handles. A tree it cannot
    // remove either is only left behind; a destructor has no one to tell.
    if (ec && std::system(("rm -rf -- '" + m_root + "'").c_str()) != 0)
        return;
}

std::string TempTree::Path(std::string_view relative) const {
    return m_root + "/" + std::string(relative);
}

std::string TempTree::Write(std::string_view relative, std::string_view content) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A file that could not be opened leaves the stream failed too, so that case also ends here.
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempTree::MakeDir(std::string_view relative) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(path);
    return path;
}

// Each call gets a single name relative to the open handle of its parent, so no call sees the
// whole path. Depth 3 with folder "d" returns "d/d/d/", ready for the file name to be appended.
std::string TempTree::WriteDeep(int depth, const std::string& folderName,
                                const std::string& fileName, std::string_view content) {
    int folder = open(m_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string relative;
    for (int level = 0; level < depth && folder >= 0; ++level) {
        // The result is not needed: a folder that already exists is fine, and after any other
        // failure openat gives -1, which ends the loop.
        mkdirat(folder, folderName.c_str(), 0755);
        const int next = openat(folder, folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // The parent is closed at each level, so the depth is not bound by the number of handles a
        // process may hold.
        close(folder);
        folder = next;
        relative += folderName + "/";
    }
    const int file =
        folder < 0 ? -1 : openat(folder, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = file >= 0 && write(file, content.data(), content.size()) ==
                                          static_cast<ssize_t>(content.size());
    if (file >= 0)
        close(file);
    if (folder >= 0)
        close(folder);
    // Thrown only after both handles are closed; a failed folder, a failed open and a short write
    // all arrive here.
    if (!written)
        throw std::runtime_error("cannot write deep below " + m_root);
    return relative;
}

bool EvictFromMemory(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    fstat(fd, &st);
    // Pages not yet written to disk are not dropped by the advice below, so they are written out
    // first.
    fdatasync(fd);
    // Length 0 means up to the end of the file. It is only advice, hence the check that follows.
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // Asked of the mapping, which reads nothing: a read that may not wait
    // would itself start reading the file back in.
    bool evicted = false;
    if (st.st_size > 0) {
        void* map = mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0);
        unsigned char resident = 1;
        // Only the lowest bit of mincore's answer has a meaning. An empty file skips this and
        // gives false.
        evicted = map != MAP_FAILED && mincore(map, 1, &resident) == 0 && (resident & 1) == 0;
        if (map != MAP_FAILED)
            munmap(map, 1);
    }
    close(fd);
    return evicted;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace dupsweep::test
