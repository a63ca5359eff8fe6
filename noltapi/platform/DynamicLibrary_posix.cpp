#include <noltapi/platform/DynamicLibrary.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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
    identity.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 +
                       static_cast<std::int64_t>(status.st_ctim.tv_nsec);
    return identity;
}

// The fields of the file's identity that differ, for a refusal: "Inode, Groesse".
std::string differingFields(const FileIdentity& checked, const FileIdentity& found) {
    std::string fields;
    const auto add = [&fields](const bool differs, const char* const name) {
        if (differs) {
            fields += (fields.empty() ? "" : ", ") + std::string(name);
        }
    };
    add(checked.volume != found.volume, "Geraet");
    add(checked.file != found.file, "Inode");
    add(checked.size != found.size, "Groesse");
    add(checked.modified != found.modified, "Zeit der letzten Aenderung");
    add(checked.changed != found.changed, "Aenderungszeit (ctime)");
    return fields;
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

// The image of a loaded library as the dynamic loader mapped it: its load bias, its program
// headers and its dynamic section, all in memory.
struct MappedImage {
    ElfW(Addr) bias = 0;
    const ElfW(Phdr) * headers = nullptr;
    std::size_t headerCount = 0;
    const ElfW(Dyn) * dynamic = nullptr;
};

// The loader maps and unmaps libraries in code of its own that the thread checker does not see:
// to it, the bytes of a library mapped where another one was before look written by the thread
// that used the other, unordered with a read here, although the loader's own lock orders them.
// The two functions that read a loaded image are therefore left out of its instrumentation, and
// they go byte by byte (volatile, so that no call of an intercepted memcpy or memcmp is made of
// the loops).
__attribute__((no_sanitize("thread"))) void copyFromImage(void* const to, const void* const from,
                                                          const std::size_t size) {
    const auto* const source = static_cast<const volatile unsigned char*>(from);
    auto* const target = static_cast<unsigned char*>(to);
    for (std::size_t i = 0; i < size; ++i) {
        target[i] = source[i];
    }
}

__attribute__((no_sanitize("thread"))) bool equalToImage(const void* const image,
                                                         const void* const bytes,
                                                         const std::size_t size) {
    const auto* const mapped = static_cast<const volatile unsigned char*>(image);
    const auto* const expected = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        if (mapped[i] != expected[i]) {
            return false;
        }
    }
    return true;
}

// The program headers of the image, copied out of it.
std::vector<ElfW(Phdr)> headersOf(const MappedImage& image) {
    std::vector<ElfW(Phdr)> headers(image.headerCount);
    copyFromImage(headers.data(), image.headers, headers.size() * sizeof(ElfW(Phdr)));
    return headers;
}

// The image of the handle's library, through its link map and the loader's list of loaded
// objects; false when the loader does not tell.
bool findImage(void* const handle, MappedImage& image) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return false;
    }
    struct Search {
        const link_map* map;
        MappedImage* image;
    } search{map, &image};
    const auto visit = [](dl_phdr_info* const info, std::size_t, void* const data) {
        Search& s = *static_cast<Search*>(data);
        const char* const name = s.map->l_name != nullptr ? s.map->l_name : "";
        if (info->dlpi_addr != s.map->l_addr || info->dlpi_name == nullptr ||
            std::strcmp(info->dlpi_name, name) != 0) {
            return 0;
        }
        s.image->bias = info->dlpi_addr;
        s.image->headers = info->dlpi_phdr;
        s.image->headerCount = info->dlpi_phnum;
        return 1;
    };
    image.dynamic = map->l_ld;
    return dl_iterate_phdr(visit, &search) != 0 && image.headers != nullptr;
}

// The question of the PROCMAP_QUERY ioctl on /proc/self/maps (Linux 6.11 and later, not in the
// system headers of older ones): which mapping covers an address, and its file's inode.
struct MappingQuery {
    std::uint64_t size = sizeof(MappingQuery);
    std::uint64_t queryFlags = 0;
    std::uint64_t queryAddress = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t flags = 0;
    std::uint64_t pageSize = 0;
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    std::uint32_t deviceMajor = 0;
    std::uint32_t deviceMinor = 0;
    std::uint32_t nameSize = 0;
    std::uint32_t buildIdSize = 0;
    std::uint64_t nameAddress = 0;
    std::uint64_t buildIdAddress = 0;
};
constexpr unsigned long kMappingQuery = _IOWR('f', 17, MappingQuery);

// The file behind one mapping, as /proc/self/maps tells it.
struct MappedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// From the text of /proc/self/maps, "start-end perms offset major:minor inode path" a line,
// sorted by address: the search ends at the line that holds the address or at the first one past
// it.
bool mappedFileFromText(const int fd, const std::uintptr_t address, MappedFile& file) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             start = end + 1, end = pending.find('\n', start)) {
            const char* const line = pending.c_str() + start;
            char* next = nullptr;
            const unsigned long long low = std::strtoull(line, &next, 16);
            const unsigned long long high = std::strtoull(next + 1, &next, 16);
            if (address < low) {
                return false;
            }
            if (address >= high) {
                continue;
            }
            // Past the permissions and the offset to the device.
            for (int skipped = 0; skipped < 2 && next != nullptr; ++skipped) {
                next = std::strchr(next + 1, ' ');
            }
            if (next == nullptr) {
                return false;
            }
            const unsigned long major = std::strtoul(next + 1, &next, 16);
            const unsigned long minor = std::strtoul(next + 1, &next, 16);
            file.device = static_cast<std::uint64_t>(makedev(major, minor));
            file.inode = std::strtoull(next + 1, nullptr, 10);
            return true;
        }
        pending.erase(0, start);
    }
}

// /proc/self/maps asked by PROCMAP_QUERY, kept open: opening it costs more than the question
// (the system checks the right to read the process's memory map at every open). A descriptor is
// used only while it is still the table of this process: after a fork the child opens its own,
// and one that the host closed, or whose number now names another file, is opened anew.
class MappingTable {
  public:
    // False when the system has no answer (then the caller reads the text).
    bool query(const std::uintptr_t address, MappedFile& file) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unsupported || !ensureOpen()) {
            return false;
        }
        MappingQuery question;
        question.queryAddress = address;
        if (ioctl(m_fd, kMappingQuery, &question) != 0) {
            // ENOTTY or EINVAL: a system before PROCMAP_QUERY; ENOENT: no such mapping.
            m_unsupported = errno == ENOTTY || errno == EINVAL;
            return false;
        }
        file.device =
            static_cast<std::uint64_t>(makedev(question.deviceMajor, question.deviceMinor));
        file.inode = question.inode;
        return true;
    }

  private:
    bool ensureOpen() {
        struct stat status {};
        const bool ours = m_fd >= 0 && fstat(m_fd, &status) == 0 && status.st_dev == m_device &&
                          status.st_ino == m_inode;
        if (ours && m_pid == getpid()) {
            return true;
        }
        if (ours) {
            // The parent's table, inherited by a fork.
            close(m_fd);
        }
        m_fd = -1;
        const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        if (fstat(fd, &status) != 0) {
            close(fd);
            return false;
        }
        m_fd = fd;
        m_pid = getpid();
        m_device = status.st_dev;
        m_inode = status.st_ino;
        return true;
    }

    std::mutex m_mutex;
    int m_fd = -1;
    pid_t m_pid = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_unsupported = false;
};

// The file mapped at the address, from /proc/self/maps, which every user may read (unlike
// /proc/self/map_files): asked where the system answers that, else read from its text, which
// costs a few microseconds per line before the one asked for. False when neither tells.
bool mappedFile(const std::uintptr_t address, MappedFile& file) {
    // Never destroyed: a library may be loaded while the process ends.
    static MappingTable* const table = new MappingTable();
    if (table->query(address, file)) {
        return true;
    }
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool found = mappedFileFromText(fd, address, file);
    close(fd);
    return found;
}

// Whether the image carries text relocations: the loader then writes into its read-only
// segments, which can no longer be compared with the file.
bool hasTextRelocations(const ElfW(Dyn) * dynamic) {
    for (; dynamic != nullptr; ++dynamic) {
        ElfW(Dyn) entry{};
        copyFromImage(&entry, dynamic, sizeof entry);
        if (entry.d_tag == DT_NULL) {
            return false;
        }
        if (entry.d_tag == DT_TEXTREL ||
            (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_TEXTREL) != 0)) {
            return true;
        }
    }
    return false;
}

// Compares bytes of the mapped image with the file's bytes at an offset, a piece at a time.
class ByteComparison {
  public:
    explicit ByteComparison(const int fd) : m_fd(fd) {}

    bool same(const void* const mapped, const std::uint64_t offset, const std::size_t size) {
        const auto* const memory = static_cast<const unsigned char*>(mapped);
        for (std::size_t done = 0; done < size;) {
            const std::size_t piece = std::min(size - done, kPiece);
            if (m_buffer.size() < piece) {
                m_buffer.resize(piece);
            }
            if (!readAt(m_fd, m_buffer.data(), piece, offset + done) ||
                !equalToImage(memory + done, m_buffer.data(), piece)) {
                return false;
            }
            done += piece;
        }
        return true;
    }

  private:
    static constexpr std::size_t kPiece = 65536;
    const int m_fd;
    std::vector<unsigned char> m_buffer;
};

// What of the mapped image differs from the checked file: its ELF header, its program headers,
// its notes (the build-id among them) or, with segments, one of its read-only segments. Empty
// when all agree.
std::string differingContent(const int fd, const MappedImage& image,
                             const std::vector<ElfW(Phdr)>& headers, const bool segments) {
    ElfW(Ehdr) header{};
    if (!readAt(fd, &header, sizeof header, 0)) {
        return "ELF-Kopf";
    }
    for (const ElfW(Phdr) & segment : headers) {
        if (segment.p_type == PT_LOAD && segment.p_offset == 0 &&
            !equalToImage(reinterpret_cast<const void*>(image.bias + segment.p_vaddr), &header,
                          sizeof header)) {
            return "ELF-Kopf";
        }
    }
    ByteComparison bytes(fd);
    if (header.e_phnum != headers.size() || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        !bytes.same(image.headers, header.e_phoff, headers.size() * sizeof(ElfW(Phdr)))) {
        return "Programmkopftabelle";
    }
    const bool relocatedText = hasTextRelocations(image.dynamic);
    std::size_t readOnly = 0;
    for (const ElfW(Phdr) & segment : headers) {
        const void* const mapped = reinterpret_cast<const void*>(image.bias + segment.p_vaddr);
        if (segment.p_type == PT_NOTE && !bytes.same(mapped, segment.p_offset, segment.p_filesz)) {
            return "Notizen (Build-ID)";
        }
        if (!segments || segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) {
            continue;
        }
        ++readOnly;
        if ((segment.p_flags & PF_R) != 0 && !relocatedText &&
            !bytes.same(mapped, segment.p_offset, segment.p_filesz)) {
            return "schreibgeschuetztes Segment " + std::to_string(readOnly);
        }
    }
    return std::string();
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

    // Identity: the file is still the one the first load checked, with the same size and
    // modification time. Change time: nothing changed its permissions, links or bytes either.
    bool hasIdentity(const FileIdentity* const expected) {
        if (expected == nullptr || *expected == m_identity) {
            return true;
        }
        const std::string changed =
            "Die Datei " + m_path + " hat sich seit ihrer Pruefung geaendert";
        if (!sameFileAndContent(*expected, m_identity)) {
            return refuse(changed + " (Identitaet: " + differingFields(*expected, m_identity) +
                          ")");
        }
        return refuse(changed +
                      " (Aenderungszeit (ctime): neue Rechte, ein neuer Link oder an Ort und "
                      "Stelle neu geschrieben)");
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
        if (stat(m_path.c_str(), &afterwards) != 0) {
            return refuse(replaced() + " (danach nicht mehr zu pruefen, " + systemError(errno) +
                          ")");
        }
        const FileIdentity found = identityOf(afterwards);
        if (found == m_identity) {
            return true;
        }
        return refuse(replaced() + " (Identitaet danach: " + differingFields(m_identity, found) +
                      ")");
    }

    // Mapping matches the checked file: a swap and a swap back while dlopen ran leave the path as
    // it was, but the loader may have mapped the other file. The mapping's inode must be the
    // checked file's, and its ELF header, program headers and notes (the build-id) must hold the
    // checked file's bytes. Its read-only segments are compared too unless the mapping's device
    // is the checked file's as well: the loader then mapped the checked file itself, whose bytes
    // are what the descriptor reads. A device that differs alone refuses nothing (btrfs and
    // overlayfs report another one for the mapping); the bytes decide then.
    bool mappingMatchesCheckedFile(void* const handle) {
        MappedImage image;
        if (!findImage(handle, image)) {
            return refuse(replaced() + " (die geladene Bibliothek ist nicht zu finden)");
        }
        const std::vector<ElfW(Phdr)> headers = headersOf(image);
        const auto first =
            std::find_if(headers.begin(), headers.end(),
                         [](const ElfW(Phdr) & segment) { return segment.p_type == PT_LOAD; });
        MappedFile mapped;
        const bool known =
            first != headers.end() && mappedFile(image.bias + first->p_vaddr, mapped);
        if (known && mapped.inode != m_identity.file) {
            return refuse(replaced() +
                          " (Inode der geladenen Bibliothek: " + std::to_string(mapped.inode) +
                          ", der geprueften Datei: " + std::to_string(m_identity.file) + ")");
        }
        const bool sameFile = known && mapped.device == m_identity.volume;
        const std::string differing = differingContent(m_file->get(), image, headers, !sameFile);
        if (!differing.empty()) {
            return refuse(replaced() + " (Inhalt: " + differing +
                          " der geladenen Bibliothek weicht von der geprueften Datei ab)");
        }
        return true;
    }

    const FileIdentity& identity() const { return m_identity; }

  private:
    std::string replaced() const {
        return "Die Datei " + m_path + " wurde waehrend des Ladens ersetzt";
    }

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
                  FileIdentity& identity, void*& /*guard*/, std::string& error) {
    CheckedLoad step(fullPath, error);
    if (!step.pathIsWhole() || !step.isNoSpecialFile() || !step.opensRegularFile() ||
        !step.hasIdentity(expected) || !step.isCompleteElf()) {
        return nullptr;
    }
    void* const handle = step.load();
    if (handle == nullptr) {
        return nullptr;
    }
    if (!step.isUnchangedAfterLoad() || !step.mappingMatchesCheckedFile(handle)) {
        dlclose(handle);
        return nullptr;
    }
    identity = step.identity();
    return handle;
}

// POSIX keeps no guard: the change time finds a file rewritten in place.
void releaseGuard(void*) {}

bool closeLibrary(void* handle) { return dlclose(handle) == 0; }

void* findSymbol(void* handle, const std::string& name) {
    dlerror();
    return dlsym(handle, name.c_str());
}

}  // namespace platform
}  // namespace tools
}  // namespace nolt
