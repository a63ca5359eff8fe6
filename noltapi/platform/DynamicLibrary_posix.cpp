#include <noltapi/platform/DynamicLibrary.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>

namespace nolt {
namespace tools {
namespace platform {

namespace {

template <typename Header, typename ProgramHeader>
bool segmentsInsideFile(std::ifstream& in, const std::uint64_t size) {
    Header header;
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) {
        return false;
    }
    const std::uint64_t tableEnd =
        static_cast<std::uint64_t>(header.e_phoff) +
        static_cast<std::uint64_t>(header.e_phnum) * sizeof(ProgramHeader);
    if (header.e_phentsize != sizeof(ProgramHeader) || tableEnd > size) {
        return false;
    }
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ProgramHeader segment;
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) {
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
bool truncatedElfFile(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    unsigned char ident[EI_NIDENT] = {};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(ident), sizeof ident) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        return false;
    }
    if (ident[EI_CLASS] == ELFCLASS64) {
        return !segmentsInsideFile<Elf64_Ehdr, Elf64_Phdr>(in, size);
    }
    if (ident[EI_CLASS] == ELFCLASS32) {
        return !segmentsInsideFile<Elf32_Ehdr, Elf32_Phdr>(in, size);
    }
    return false;
}

}  // namespace

void* openLibrary(const nolt::util::FileSystemPath& path, std::string& error) {
    std::string fullPath;
    try {
        fullPath = path.getCanonicalPath().getString();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    // RTLD_NOW: a missing symbol fails here, not at some later call. RTLD_LOCAL: plugins cannot
    // interpose each other's symbols.
    if (truncatedElfFile(fullPath)) {
        error = fullPath + ": unvollstaendige Bibliothek, ein Segment reicht ueber das Dateiende";
        return nullptr;
    }
    void* const handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* const reason = dlerror();
        error = reason != nullptr ? reason : "unbekannter Fehler beim Laden von " + fullPath;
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
