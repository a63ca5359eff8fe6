/* Floor of the candidate-search figure: the bare walk of BareWalk.h over the directory given as
 * the only argument, as a C program of its own. Prints the number of files selected; reports the
 * time of the walk alone (InnerTime.h). */
#include <stdio.h>

#include "BareWalk.h"
#include "InnerTime.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: nolt_bench_floor DIRECTORY\n");
        return 2;
    }
    const double start = inner_time_now();
    const long selected = bare_walk(argv[1], NULL, NULL);
    inner_time_report(inner_time_now() - start);
    if (selected < 0) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    printf("%ld\n", selected);
    return 0;
}
