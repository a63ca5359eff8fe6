/* The floor of a candidate search, in C: a depth-first walk that opens every directory relative to
 * its parent (openat with O_DIRECTORY), reads it with getdents64 into a buffer on the stack and
 * selects the files whose names are one of the seven plugin names, ignoring ASCII case. Nothing is
 * allocated, no path is built but for the files selected. Used by the floor program of the
 * candidate-search figure and by the start-up baseline, so that both stand on the same walk. */
#ifndef BENCH_PLATFORM_BAREWALK_H
#define BENCH_PLATFORM_BAREWALK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Called with the full path of every file selected; the text lives until the call returns. */
typedef void (*bare_walk_found)(const char* path, void* context);

/* Walks the tree below directory; returns the number of files selected, or -1 when the directory
 * cannot be opened. Directories below it that cannot be opened or read are left out, as are links
 * to directories (a link is looked at as a file). */
long bare_walk(const char* directory, bare_walk_found found, void* context);

#ifdef __cplusplus
}
#endif

#endif
