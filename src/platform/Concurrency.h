#pragma once
// Running two pieces of work at once, for the few large jobs (opening a large base) that gain from
// a second processor core.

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

} // namespace orvisto
