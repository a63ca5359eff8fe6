#include <noltplugin/support/platform/DirectorySearch.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace nolt {
namespace util {
namespace platform {

namespace {

// Reads the entries of a directory through its descriptor, which it owns. Linux: getdents64 into a
// buffer of its own, kept from one directory to the next, so that opening a directory costs
// neither the fstat nor the allocation of opendir(). Elsewhere: fdopendir() and readdir().
#if defined(__linux__)
class EntryReader {
  public:
    ~EntryReader() { close(); }

    // Takes the descriptor over. Fails only where fdopendir() may fail.
    bool open(const int fd) {
        close();
        m_fd = fd;
        m_size = 0;
        m_offset = 0;
        m_position = 0;
        return true;
    }
    void close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    int descriptor() const { return m_fd; }

    // The next raw entry, or null at the end (errorNumber 0) or on failure.
    const dirent64* read(std::uint32_t& errorNumber) {
        if (m_offset >= m_size) {
            if (!m_buffer) {
                // Not zeroed: the system writes what is read.
                m_buffer.reset(new Block[kBufferSize / sizeof(Block)]);
            }
            const ssize_t size = getdents64(m_fd, m_buffer.get(), kBufferSize);
            if (size <= 0) {
                errorNumber = size < 0 ? static_cast<std::uint32_t>(errno) : 0;
                return nullptr;
            }
            m_size = static_cast<std::size_t>(size);
            m_offset = 0;
        }
        const auto* const entry = reinterpret_cast<const dirent64*>(
            reinterpret_cast<const char*>(m_buffer.get()) + m_offset);
        m_offset += entry->d_reclen;
        m_position = static_cast<std::int64_t>(entry->d_off);
        return entry;
    }

    // Where the entry after the last one read begins: the system's own position in the
    // directory, as telldir() gives it.
    std::int64_t position() const { return m_position; }
    // Goes to a position that position() gave for the same directory, as seekdir() does; false
    // with errno set when the system refuses it.
    bool seek(const std::int64_t position) {
        if (lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
            return false;
        }
        m_size = 0;
        m_offset = 0;
        m_position = position;
        return true;
    }

  private:
    // As much as glibc's readdir() reads at once, so that a directory takes as many calls.
    static constexpr std::size_t kBufferSize = 32768;
    // Aligned for the records the system writes.
    struct alignas(dirent64) Block {
        char bytes[alignof(dirent64)];
    };

    int m_fd = -1;
    std::unique_ptr<Block[]> m_buffer;
    std::size_t m_size = 0;
    std::size_t m_offset = 0;
    std::int64_t m_position = 0;
};
#else
class EntryReader {
  public:
    ~EntryReader() { close(); }

    // Takes the descriptor over, also when fdopendir() fails (it is closed then).
    bool open(const int fd) {
        close();
        m_dir = fdopendir(fd);
        if (m_dir == nullptr) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        m_read = 0;
        return true;
    }
    void close() {
        if (m_dir != nullptr) {
            closedir(m_dir);
            m_dir = nullptr;
        }
    }
    int descriptor() const { return m_dir != nullptr ? dirfd(m_dir) : -1; }

    const dirent* read(std::uint32_t& errorNumber) {
        errno = 0;
        const dirent* const entry = readdir(m_dir);
        if (entry == nullptr) {
            errorNumber = static_cast<std::uint32_t>(errno);
        } else {
            ++m_read;
        }
        return entry;
    }

    // A stream's position is not valid in another stream of the same directory: the number of
    // entries read stands for it, and seek() reads as many again.
    std::int64_t position() const { return m_read; }
    bool seek(const std::int64_t position) {
        std::uint32_t errorNumber = 0;
        while (m_read < position) {
            if (read(errorNumber) == nullptr) {
                errno = static_cast<int>(errorNumber);
                return errorNumber == 0;
            }
        }
        return true;
    }

  private:
    DIR* m_dir = nullptr;
    std::int64_t m_read = 0;
};
#endif

bool selfOrParent(const char* const name) {
    return name != nullptr && name[0] == '.' &&
           (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

struct DirectorySearch::State {
    explicit State(Kind& kind_) : kind(kind_) {}

    Step open(const int at, const char* const name, const int flags) {
        const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
        if (fd < 0) {
            error = static_cast<std::uint32_t>(errno);
            return Step::failed;
        }
        if (!reader.open(fd)) {
            error = static_cast<std::uint32_t>(errno);
            return Step::failed;
        }
        const Step step = read();
        if (step == Step::failed) {
            close();
        }
        return step;
    }

    Step read() {
        std::uint32_t number = 0;
        const auto* const entry = reader.read(number);
        if (entry == nullptr) {
            clearEntry();
            if (number == 0) {
                return Step::end;
            }
            error = number;
            return Step::failed;
        }
        name = entry->d_name;
        classify(entry->d_type);
        return Step::entry;
    }

    void close() {
        reader.close();
        clearEntry();
    }

    void clearEntry() {
        name = nullptr;
        kind = Kind::file;
    }

    bool fail(const int number) {
        error = static_cast<std::uint32_t>(number);
        close();
        return false;
    }

    // A symbolic link counts as a directory when its target is one; a dangling link or one whose
    // target cannot be examined counts as a file. An entry that cannot be examined at all (gone
    // since it was read) counts as a file too.
    void classify(const unsigned char type) {
        if (type == DT_DIR || selfOrParent(name)) {
            kind = Kind::directory;
            return;
        }
        kind = Kind::file;
        bool link = type == DT_LNK;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (fstatat(reader.descriptor(), name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                kind = S_ISDIR(status.st_mode) ? Kind::directory : Kind::file;
                link = S_ISLNK(status.st_mode);
            }
        }
        if (link) {
            struct stat target {};
            const bool directory =
                fstatat(reader.descriptor(), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
            kind = directory ? Kind::directoryLink : Kind::file;
        }
    }

    Kind& kind;
    EntryReader reader;
    // Points into the reader's buffer; null while there is no current entry.
    const char* name = nullptr;
    std::uint32_t error = 0;
};

DirectorySearch::State& DirectorySearch::state() {
    return *std::launder(reinterpret_cast<State*>(m_storage));
}

const DirectorySearch::State& DirectorySearch::state() const {
    return *std::launder(reinterpret_cast<const State*>(m_storage));
}

DirectorySearch::DirectorySearch() {
    static_assert(sizeof(State) <= kStateSize && alignof(State) <= alignof(std::max_align_t),
                  "the search's state does not fit its storage");
    new (m_storage) State(m_kind);
}

DirectorySearch::~DirectorySearch() { state().~State(); }

DirectorySearch::Step DirectorySearch::first(const FileSystemPath& directory) {
    close();
    const std::string& text = directory.getString();
    if (text.find('\0') != std::string::npos) {
        state().error = EINVAL;
        return Step::failed;
    }
    return state().open(AT_FDCWD, text.empty() ? "." : text.c_str(), 0);
}

DirectorySearch::Step DirectorySearch::firstBelow(const DirectorySearch& parent) {
    close();
    const State& above = parent.state();
    if (!parent.isOpen() || above.name == nullptr) {
        state().error = EBADF;
        return Step::failed;
    }
    // Not following a link here keeps a directory that became a link since it was listed from
    // leading the walk elsewhere.
    return state().open(above.reader.descriptor(), above.name, O_NOFOLLOW);
}

DirectorySearch::Step DirectorySearch::next() {
    if (!isOpen()) {
        return Step::end;
    }
    State& s = state();
    Step step = s.read();
    while (step == Step::entry && selfOrParent(s.name)) {
        step = s.read();
    }
    return step;
}

void DirectorySearch::close() { state().close(); }

bool DirectorySearch::isOpen() const { return state().reader.descriptor() >= 0; }

DirectorySearch::Resumption DirectorySearch::suspend() {
    State& s = state();
    Resumption where;
    struct stat status {};
    if (fstat(s.reader.descriptor(), &status) == 0) {
        where.volume = static_cast<std::uint64_t>(status.st_dev);
        where.file = static_cast<std::uint64_t>(status.st_ino);
    }
    where.position = s.reader.position();
    s.close();
    return where;
}

bool DirectorySearch::resume(const Resumption& where, const DirectorySearch& child) {
    close();
    State& s = state();
    const int fd =
        openat(child.state().reader.descriptor(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return s.fail(errno);
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        const int number = errno;
        ::close(fd);
        return s.fail(number);
    }
    if (static_cast<std::uint64_t>(status.st_dev) != where.volume ||
        static_cast<std::uint64_t>(status.st_ino) != where.file) {
        ::close(fd);
        return s.fail(ESTALE);
    }
    if (!s.reader.open(fd) || !s.reader.seek(where.position)) {
        return s.fail(errno);
    }
    s.clearEntry();
    return true;
}

std::string_view DirectorySearch::name() const {
    const char* const name = state().name;
    return name != nullptr ? std::string_view(name) : std::string_view();
}

bool DirectorySearch::isSelfOrParent() const { return selfOrParent(state().name); }

std::uint32_t DirectorySearch::errorNumber() const { return state().error; }

}  // namespace platform
}  // namespace util
}  // namespace nolt
