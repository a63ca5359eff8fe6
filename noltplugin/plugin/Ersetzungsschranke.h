// The barrier between the plugin manager's replacement of its plugins (reload(), a new search
// path) and the services of those plugins, which other threads use meanwhile. A replacement first
// waits for any other thread's replacement, then closes the barrier and looks whether any use is
// held or any use or release is running; if so it opens again and is refused. While it is closed,
// no use starts: a thread that wants one waits until the barrier opens. The thread that closed it
// passes (the plugins it loads may use each other).
//
// Readers write no shared line: a use counts itself on its own slot of the record first
// (Nutzungszaehler) and then reads the closing flag; the replacement sets the flag and then reads
// every slot. Both sides use sequentially consistent order (Dekker), so at least one of them sees
// the other. Private to the framework: owned by NOlTPluginManager, read by its plugin records.
#ifndef NOLTPLUGIN_PLUGIN_ERSETZUNGSSCHRANKE_H
#define NOLTPLUGIN_PLUGIN_ERSETZUNGSSCHRANKE_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <noltplugin/support/ThreadFach.h>

class Ersetzungsschranke {
  public:
    Ersetzungsschranke() = default;
    Ersetzungsschranke(const Ersetzungsschranke&) = delete;
    Ersetzungsschranke& operator=(const Ersetzungsschranke&) = delete;

    // The question of every use, without a lock.
    bool istGeschlossen() const noexcept { return geschlossen.load(std::memory_order_seq_cst); }
    // For a use that found it closed: returns at once on the thread that closed it (true), else
    // waits until it is open again (false).
    bool warteBisOffen() const;

    // Whether this thread is inside a replacement now.
    bool ersetztDieserThread() const noexcept;
    // Waits for another thread's replacement to end, then makes this thread's the one under way.
    void beginneErsetzung();
    // Opens the barrier if it is closed and lets the next replacement begin.
    void beendeErsetzung() noexcept;
    // Only inside a replacement: from here on no use starts but on this thread.
    void schliesse() noexcept;

  private:
    alignas(nolt::util::kCacheZeile) std::atomic<bool> geschlossen{false};
    // The thread whose replacement is under way; guarded by zustand.
    alignas(nolt::util::kCacheZeile) std::thread::id ersetzer;
    bool laeuft = false;
    mutable std::mutex zustand;
    mutable std::condition_variable geaendert;
};

#endif
