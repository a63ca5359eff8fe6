#include <noltapi/platform/DynamicLibrary.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>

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

}  // namespace

void* openLibrary(const std::string& fullPath, const FileIdentity* const expected,
                  FileIdentity& identity, std::string& error) {
    if (fullPath.find('\0') != std::string::npos) {
        error = "Der Dateipfad von \"" + fullPath + "\" enthaelt ein Nullzeichen";
        return nullptr;
    }
    // A device is not even opened (opening one can have effects of its own); the opened file is
    // checked again below, since the name may lead elsewhere by then.
    struct stat status {};
    if (stat(fullPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = fullPath + " ist keine Bibliothek, sondern " + kindOf(status.st_mode);
        return nullptr;
    }
    // Opened without waiting: opening a FIFO for reading would otherwise wait for a writer.
    const OpenFile file(fullPath);
    if (file.get() < 0) {
        error = fullPath + " konnte nicht geoeffnet werden, " + systemError(errno);
        return nullptr;
    }
    if (fstat(file.get(), &status) != 0) {
        error = fullPath + " konnte nicht geprueft werden, " + systemError(errno);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        error = fullPath + " ist keine Bibliothek, sondern " + kindOf(status.st_mode);
        return nullptr;
    }
    identity = identityOf(status);
    if (expected != nullptr && *expected != identity) {
        error = "Die Datei " + fullPath + " hat sich seit ihrer Pruefung geaendert";
        return nullptr;
    }
    if (truncatedElfFile(file.get(), identity.size)) {
        error = fullPath + ": unvollstaendige Bibliothek, ein Segment reicht ueber das Dateiende";
        return nullptr;
    }
    // dlopen opens the file again by its path, so that the library keeps its real name for
    // $ORIGIN, debuggers and later lookups by name (loaded through /proc/self/fd/N it would be
    // known by that name, which a later library opened under the same descriptor number would
    // match). RTLD_NOW: a missing symbol fails here, not at some later call. RTLD_LOCAL: plugins
    // cannot interpose each other's symbols.
    void* const handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* const reason = dlerror();
        error = reason != nullptr ? reason : "unbekannter Fehler beim Laden von " + fullPath;
        return nullptr;
    }
    // The file checked must be the file loaded: a file put in its place while dlopen ran is given
    // back at once.
    struct stat afterwards {};
    if (stat(fullPath.c_str(), &afterwards) != 0 || identityOf(afterwards) != identity) {
        dlclose(handle);
        error = "Die Datei " + fullPath + " wurde waehrend des Ladens ersetzt";
        return nullptr;
    }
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
