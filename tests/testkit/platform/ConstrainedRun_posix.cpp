/*
 * Runs a test's work on a new thread with a chosen stack size while the soft limit of open
 * descriptors is lowered. A Job carries the work to the thread and the outcome back, and is read
 * only after the join, so it needs no lock. The limit belongs to the whole process: other threads
 * feel it too until the run returns.
 */
#include "testkit/ConstrainedRun.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace nolt {
namespace test {

namespace {

struct Job {
    const std::function<void()>* work;
    std::string failure;
    bool completed = false;
};

void* runJob(void* argument) {
    Job& job = *static_cast<Job*>(argument);
    // An exception that left the thread's start function would end the process, so it becomes a
    // failure text.
    try {
        (*job.work)();
        job.completed = true;
    } catch (const std::exception& e) {
        job.failure = std::string("the work threw: ") + e.what();
    } catch (...) {
        job.failure = "the work threw something else";
    }
    return nullptr;
}

// Puts the old limit back when it goes.
class DescriptorLimit {
  public:
    DescriptorLimit() { m_saved = getrlimit(RLIMIT_NOFILE, &m_old) == 0; }
    ~DescriptorLimit() {
        if (m_saved) {
            setrlimit(RLIMIT_NOFILE, &m_old);
        }
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool lower(const std::size_t limit) {
        if (!m_saved) {
            return false;
        }
        // Only the soft limit changes: an unprivileged process could not raise a lowered hard
        // limit again.
        rlimit lowered = m_old;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        return setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }

  private:
    rlimit m_old{};
    bool m_saved = false;
};

}  // namespace

ConstrainedRun ConstrainedRun::of(const std::size_t stackBytes, const std::size_t maxDescriptors,
                                  const std::function<void()>& work) {
    ConstrainedRun run;
    run.supported = true;
    // Restores the limit on every way out of this function, after the join when a thread ran.
    DescriptorLimit limit;
    if (!limit.lower(maxDescriptors)) {
        run.failure = std::string("cannot lower the descriptor limit: ") + std::strerror(errno);
        return run;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The pthread functions return their error number instead of setting errno. A stack size that
    // the system refuses skips the start of the thread.
    int error = pthread_attr_setstacksize(&attributes, stackBytes);
    Job job{&work, std::string(), false};
    pthread_t thread{};
    if (error == 0) {
        error = pthread_create(&thread, &attributes, runJob, &job);
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        run.failure = std::string("cannot start the thread: ") + std::strerror(error);
        return run;
    }
    // job lives in this stack frame, so the thread must have ended before the function returns.
    pthread_join(thread, nullptr);
    run.completed = job.completed;
    run.failure = job.failure;
    return run;
}

}  // namespace test
}  // namespace nolt
