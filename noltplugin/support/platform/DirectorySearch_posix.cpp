#include <noltplugin/support/platform/DirectorySearch.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace nolt {
namespace util {
namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

class PosixDirectorySearch final : public DirectorySearch {
  public:
    Step first(const FileSystemPath& directory) override {
        close();
        const std::string& text = directory.getString();
        if (text.find('\0') != std::string::npos) {
            m_error = EINVAL;
            return Step::failed;
        }
        DIR* const dir = opendir(text.empty() ? "." : text.c_str());
        if (dir == nullptr) {
            m_error = static_cast<std::uint32_t>(errno);
            return Step::failed;
        }
        m_dir.reset(dir);
        const Step step = read();
        if (step == Step::failed) {
            close();
        }
        return step;
    }

    Step next() override { return m_dir ? read() : Step::end; }

    void close() override {
        m_dir.reset();
        m_name.clear();
        m_directory = false;
        m_directoryLink = false;
    }

    bool isOpen() const override { return m_dir != nullptr; }
    std::string name() const override { return m_name; }
    bool isSelfOrParent() const override { return m_name == "." || m_name == ".."; }
    bool isDirectory() const override { return m_directory; }
    bool isDirectoryLink() const override { return m_directoryLink; }
    std::uint32_t errorNumber() const override { return m_error; }

  private:
    // readdir tells the end from a failure only through errno.
    Step read() {
        errno = 0;
        const dirent* const entry = readdir(m_dir.get());
        if (entry == nullptr) {
            m_name.clear();
            m_directory = false;
            m_directoryLink = false;
            if (errno == 0) {
                return Step::end;
            }
            m_error = static_cast<std::uint32_t>(errno);
            return Step::failed;
        }
        m_name = entry->d_name;
        classify(entry->d_type);
        return Step::entry;
    }

    // A symbolic link counts as a directory when its target is one; a dangling link or one whose
    // target cannot be examined counts as a file. An entry that cannot be examined at all (gone
    // since it was read) counts as a file too.
    void classify(unsigned char type) {
        m_directory = false;
        m_directoryLink = false;
        if (isSelfOrParent()) {
            m_directory = true;
            return;
        }
        bool link = type == DT_LNK;
        if (type == DT_DIR) {
            m_directory = true;
        } else if (type == DT_UNKNOWN) {
            struct stat status {};
            if (fstatat(dirfd(m_dir.get()), m_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                m_directory = S_ISDIR(status.st_mode);
                link = S_ISLNK(status.st_mode);
            }
        }
        if (link) {
            struct stat target {};
            m_directoryLink = fstatat(dirfd(m_dir.get()), m_name.c_str(), &target, 0) == 0 &&
                              S_ISDIR(target.st_mode);
            m_directory = m_directoryLink;
        }
    }

    std::unique_ptr<DIR, DirCloser> m_dir;
    std::string m_name;
    bool m_directory = false;
    bool m_directoryLink = false;
    std::uint32_t m_error = 0;
};

}  // namespace

std::unique_ptr<DirectorySearch> DirectorySearch::create() {
    return std::make_unique<PosixDirectorySearch>();
}

}  // namespace platform
}  // namespace util
}  // namespace nolt
