#include "TempTree.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace dupsweep::test {

TempTree::TempTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dupsweep-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_root = pattern;
}

TempTree::~TempTree() {
    std::error_code ec;
    // Restore write permission first, so read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(m_root, ec);
}

std::string TempTree::Path(std::string_view relative) const {
    return m_root + "/" + std::string(relative);
}

std::string TempTree::Write(std::string_view relative, std::string_view content) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempTree::MakeDir(std::string_view relative) {
    const std::string path = Path(relative);
    std::filesystem::create_directories(path);
    return path;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace dupsweep::test
