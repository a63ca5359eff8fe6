/* The time a benchmark probe spends on the work it measures, apart from starting the process:
 * a probe takes the time before and after its work and reports the difference on file descriptor
 * 3 when that is open, where nolt_bench_interleave collects it. */
#ifndef BENCH_PLATFORM_INNERTIME_H
#define BENCH_PLATFORM_INNERTIME_H

#ifdef __cplusplus
extern "C" {
#endif

/* Milliseconds of a monotonic clock. */
double inner_time_now(void);

/* Writes the milliseconds as one line to descriptor 3 if it is open; else does nothing. */
void inner_time_report(double milliseconds);

#ifdef __cplusplus
}
#endif

#endif
