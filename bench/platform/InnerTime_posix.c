/* See InnerTime.h. */
#include "InnerTime.h"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>

enum { kReportDescriptor = 3 };

/* Seconds and nanoseconds both become milliseconds: 2 s and 500000 ns give 2000.5. */
double inner_time_now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

void inner_time_report(const double milliseconds) {
    /* F_GETFD fails on a closed descriptor, which makes it a test without side effects. */
    if (fcntl(kReportDescriptor, F_GETFD) != -1) {
        dprintf(kReportDescriptor, "%.4f\n", milliseconds);
    }
}
