/* See BareWalk.h. Linux: getdents64 (glibc 2.30 and later, with _GNU_SOURCE). */
#include "BareWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

/* glibc's readdir reads 32 KiB at a time; the same here, so that both read in as many calls. */
enum { kBufferSize = 32768 };

static const char* const kNames[] = {"noltcheck.so",        "noltfeldinfo.so", "noltdruck.so",
                                     "noltverarbeitung.so", "noltlohn.so",     "noltbilanz.so",
                                     "noltumsatz.so"};
enum { kNameCount = sizeof kNames / sizeof kNames[0] };

/* One path buffer serves the whole recursion. Between entries, length is the directory's own
   length without the terminator, and path[length] is '\0'. */
struct walk {
    char path[PATH_MAX];
    size_t length;
    bare_walk_found found;
    void* context;
    long selected;
};

static int is_listed(const char* name) {
    const size_t length = strlen(name);
    for (int i = 0; i < kNameCount; ++i) {
        if (strlen(kNames[i]) == length && strcasecmp(name, kNames[i]) == 0) {
            return 1;
        }
    }
    return 0;
}

/* Appends "/name" to the path; 0 when it does not fit. */
static int push(struct walk* w, const char* name) {
    const size_t length = strlen(name);
    /* The two ones are the slash and the terminator. With a 4096-byte path and length 4000, a name
       of 94 characters just fits and one of 95 is refused, leaving the path untouched. */
    if (w->length + 1 + length + 1 > sizeof w->path) {
        return 0;
    }
    w->path[w->length] = '/';
    memcpy(w->path + w->length + 1, name, length + 1);
    w->length += 1 + length;
    return 1;
}

static void walk_directory(struct walk* w, const int fd) {
    /* Aligned because the records are read in place as struct dirent64, which has 64-bit members.
       Each level of the recursion holds its own buffer and an open descriptor, so depth costs
       both. */
    char buffer[kBufferSize] __attribute__((aligned(8)));
    for (;;) {
        const ssize_t size = getdents64(fd, buffer, sizeof buffer);
        /* Zero is the end of the directory, a negative value an error; either way the files
           selected so far still count. */
        if (size <= 0) {
            return;
        }
        for (ssize_t offset = 0; offset < size;) {
            const struct dirent64* const entry = (const struct dirent64*)(buffer + offset);
            /* Advances before any continue below, which would otherwise meet the same record
               forever. */
            offset += entry->d_reclen;
            const char* const name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            unsigned char type = entry->d_type;
            /* Some file systems do not fill in d_type. The entry is then looked up without
               following links, so a link to a directory becomes DT_REG and is judged by name only. */
            if (type == DT_UNKNOWN) {
                struct stat status;
                if (fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
            }
            const size_t length = w->length;
            if (type == DT_DIR) {
                const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) {
                    if (push(w, name)) {
                        walk_directory(w, child);
                    }
                    close(child);
                }
            } else if (is_listed(name) && push(w, name)) {
                ++w->selected;
                if (w->found != NULL) {
                    w->found(w->path, w->context);
                }
            }
            /* Cuts the path back to this directory for the next entry; after a push that failed
               this changes nothing. */
            w->length = length;
            w->path[length] = '\0';
        }
    }
}

long bare_walk(const char* const directory, const bare_walk_found found, void* const context) {
    struct walk w;
    const size_t length = strlen(directory);
    if (length + 1 > sizeof w.path) {
        return -1;
    }
    /* Without O_NOFOLLOW, unlike the directories below, so the starting directory itself may be a
       link. */
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    memcpy(w.path, directory, length + 1);
    w.length = length;
    w.found = found;
    w.context = context;
    w.selected = 0;
    walk_directory(&w, fd);
    close(fd);
    return w.selected;
}
