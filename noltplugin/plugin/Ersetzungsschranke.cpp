/*
 * Keeps at most one replacement under way, guarded by zustand, and parks uses on the same
 * condition variable until the flag opens.
 */
#include <noltplugin/plugin/Ersetzungsschranke.h>

bool Ersetzungsschranke::warteBisOffen() const {
    std::unique_lock<std::mutex> sperre(zustand);
    // The replacing thread must pass, since nobody else would open the barrier it waits for.
    if (laeuft && ersetzer == std::this_thread::get_id()) {
        return true;
    }
    geaendert.wait(sperre, [this] { return !geschlossen.load(std::memory_order_seq_cst); });
    return false;
}

bool Ersetzungsschranke::ersetztDieserThread() const noexcept {
    const std::lock_guard<std::mutex> sperre(zustand);
    return laeuft && ersetzer == std::this_thread::get_id();
}

void Ersetzungsschranke::beginneErsetzung() {
    std::unique_lock<std::mutex> sperre(zustand);
    geaendert.wait(sperre, [this] { return !laeuft; });
    laeuft = true;
    ersetzer = std::this_thread::get_id();
}

void Ersetzungsschranke::beendeErsetzung() noexcept {
    {
        const std::lock_guard<std::mutex> sperre(zustand);
        // Stored under the mutex so that no waiter misses the wake-up between its test and its
        // sleep.
        geschlossen.store(false, std::memory_order_seq_cst);
        laeuft = false;
        ersetzer = std::thread::id();
    }
    // Wakes all, because waiting uses and waiting replacements share this condition.
    geaendert.notify_all();
}

void Ersetzungsschranke::schliesse() noexcept {
    geschlossen.store(true, std::memory_order_seq_cst);
}
