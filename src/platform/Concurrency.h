#pragma once
// Running two pieces of work at once, for the few large jobs (opening a large base) that gain from
// a second processor core.

#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace orvisto {

// Runs second on a thread of its own while first runs on this one. False, with neither run, when
// no thread can be had. An exception of either is passed on once both have ended.
template <class TFirst, class TSecond> bool RunTogether(TFirst&& first, TSecond&& second) {
    std::exception_ptr secondFailed;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                second();
            } catch (...) {
                secondFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    try {
        first();
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
    if (secondFailed) std::rethrow_exception(secondFailed);
    return true;
}

// Parts 0 .. count-1, each done by part(p, thread) on two threads that take them in turn, so that
// a thread held up (by other programs, say) leaves more of them to the other; thread 0 is the
// caller's. Without a second thread, the caller does them all.
template <class TPart> void TakeInTurn(size_t count, TPart&& part) {
    std::atomic<size_t> next{0};
    auto work = [&](size_t thread) {
        for (size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < count;) part(p, thread);
    };
    if (!RunTogether([&] { work(0); }, [&] { work(1); })) work(0);
}

} // namespace orvisto
