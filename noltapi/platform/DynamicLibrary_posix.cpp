#include <noltapi/platform/DynamicLibrary.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace nolt {
namespace tools {
namespace platform {

namespace {

// The opened library file, closed when it goes.
class OpenFile {
  public:
    explicit OpenFile(const std::string& path)
        : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenFile() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int get() const { return m_fd; }

  private:
    const int m_fd;
};

std::string systemError(const int number) {
    return "Systemfehlercode " + std::to_string(number) + " (" +
           std::generic_category().message(number) + ")";
}

const char* kindOf(const mode_t mode) {
    if (S_ISDIR(mode)) {
        return "ein Verzeichnis";
    }
    if (S_ISFIFO(mode)) {
        return "eine benannte Pipe (FIFO)";
    }
    if (S_ISCHR(mode)) {
        return "ein zeichenorientiertes Geraet";
    }
    if (S_ISBLK(mode)) {
        return "ein blockorientiertes Geraet";
    }
    if (S_ISSOCK(mode)) {
        return "ein Socket";
    }
    return "eine Datei unbekannter Art";
}

FileIdentity identityOf(const struct stat& status) {
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return identity;
}

bool readAt(const int fd, void* const buffer, const std::size_t size, const std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, static_cast<char*>(buffer) + done, size - done,
                                static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

template <typename Header, typename ProgramHeader>
bool segmentsInsideFile(const int fd, const std::uint64_t size) {
    Header header;
    if (!readAt(fd, &header, sizeof header, 0)) {
        return false;
    }
    const std::uint64_t tableEnd =
        static_cast<std::uint64_t>(header.e_phoff) +
        static_cast<std::uint64_t>(header.e_phnum) * sizeof(ProgramHeader);
    if (header.e_phentsize != sizeof(ProgramHeader) || tableEnd > size) {
        return false;
    }
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ProgramHeader segment;
        if (!readAt(fd, &segment, sizeof segment,
                    static_cast<std::uint64_t>(header.e_phoff) + i * sizeof(ProgramHeader))) {
            return false;
        }
        if (segment.p_type == PT_LOAD && static_cast<std::uint64_t>(segment.p_offset) +
                                                 static_cast<std::uint64_t>(segment.p_filesz) >
                                             size) {
            return false;
        }
    }
    return true;
}

// The loader maps the segments of an ELF file as its program headers say; one that reaches
// beyond the end of a truncated file kills the process with SIGBUS when it is touched. Such a
// file is refused before dlopen sees it. Files that are no ELF file are left to dlopen.
bool truncatedElfFile(const int fd, const std::uint64_t size) {
    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        return false;
    }
    if (ident[EI_CLASS] == ELFCLASS64) {
        return !segmentsInsideFile<Elf64_Ehdr, Elf64_Phdr>(fd, size);
    }
    if (ident[EI_CLASS] == ELFCLASS32) {
        return !segmentsInsideFile<Elf32_Ehdr, Elf32_Phdr>(fd, size);
    }
    return false;
}

// One load of a library file as a list of steps, each of which passes or refuses the file with
// the reason in error, a German text that names the file. The file is opened once, by the third
// step, and stays open until the last one.
class CheckedLoad {
  public:
    CheckedLoad(const std::string& fullPath, std::string& error)
        : m_path(fullPath), m_error(error) {}

    // A path text with a zero character would name another file.
    bool pathIsWhole() {
        if (m_path.find('\0') == std::string::npos) {
            return true;
        }
        m_error = "Der Dateipfad von \"" + m_path + "\" enthaelt ein Nullzeichen";
        return false;
    }

    // Special file: a device is not even opened (opening one can have effects of its own); the
    // opened file is checked again below, since the name may lead elsewhere by then.
    bool isNoSpecialFile() {
        struct stat status {};
        if (stat(m_path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            return refuseKind(status.st_mode);
        }
        return true;
    }

    // Opened without waiting: opening a FIFO for reading would otherwise wait for a writer. The
    // identity is the opened file's own.
    bool opensRegularFile() {
        m_file.emplace(m_path);
        if (m_file->get() < 0) {
            return refuse(m_path + " konnte nicht geoeffnet werden, " + systemError(errno));
        }
        struct stat status {};
        if (fstat(m_file->get(), &status) != 0) {
            return refuse(m_path + " konnte nicht geprueft werden, " + systemError(errno));
        }
        if (!S_ISREG(status.st_mode)) {
            return refuseKind(status.st_mode);
        }
        m_identity = identityOf(status);
        return true;
    }

    // Identity: the file is still the one the first load checked.
    bool hasIdentity(const FileIdentity* const expected) {
        if (expected == nullptr || *expected == m_identity) {
            return true;
        }
        return refuse("Die Datei " + m_path + " hat sich seit ihrer Pruefung geaendert");
    }

    // Truncated ELF: no segment reaches beyond the end of the file.
    bool isCompleteElf() {
        if (!truncatedElfFile(m_file->get(), m_identity.size)) {
            return true;
        }
        return refuse(m_path +
                      ": unvollstaendige Bibliothek, ein Segment reicht ueber das Dateiende");
    }

    // dlopen opens the file again by its path, so that the library keeps its real name for
    // $ORIGIN, debuggers and later lookups by name (loaded through /proc/self/fd/N it would be
    // known by that name, which a later library opened under the same descriptor number would
    // match). RTLD_NOW: a missing symbol fails here, not at some later call. RTLD_LOCAL: plugins
    // cannot interpose each other's symbols. Null when the loader refused.
    void* load() {
        void* const handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* const reason = dlerror();
            m_error = reason != nullptr ? reason : "unbekannter Fehler beim Laden von " + m_path;
        }
        return handle;
    }

    // Unchanged after load: the path still leads to the checked file, so a file put in its place
    // while dlopen ran is given back at once.
    bool isUnchangedAfterLoad() {
        struct stat afterwards {};
        if (stat(m_path.c_str(), &afterwards) == 0 && identityOf(afterwards) == m_identity) {
            return true;
        }
        return refuse("Die Datei " + m_path + " wurde waehrend des Ladens ersetzt");
    }

    const FileIdentity& identity() const { return m_identity; }

  private:
    bool refuse(std::string reason) {
        m_error = std::move(reason);
        return false;
    }
    bool refuseKind(const mode_t mode) {
        return refuse(m_path + " ist keine Bibliothek, sondern " + kindOf(mode));
    }

    const std::string& m_path;
    std::string& m_error;
    std::optional<OpenFile> m_file;
    FileIdentity m_identity;
};

}  // namespace

void* openLibrary(const std::string& fullPath, const FileIdentity* const expected,
                  FileIdentity& identity, std::string& error) {
    CheckedLoad step(fullPath, error);
    if (!step.pathIsWhole() || !step.isNoSpecialFile() || !step.opensRegularFile() ||
        !step.hasIdentity(expected) || !step.isCompleteElf()) {
        return nullptr;
    }
    void* const handle = step.load();
    if (handle == nullptr) {
        return nullptr;
    }
    if (!step.isUnchangedAfterLoad()) {
        dlclose(handle);
        return nullptr;
    }
    identity = step.identity();
    return handle;
}

bool closeLibrary(void* handle) { return dlclose(handle) == 0; }

void* findSymbol(void* handle, const std::string& name) {
    dlerror();
    return dlsym(handle, name.c_str());
}

}  // namespace platform
}  // namespace tools
}  // namespace nolt
