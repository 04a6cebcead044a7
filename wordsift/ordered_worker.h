// A second thread that does the later half of a job: one thread (the
// producer) fills batches of work and hands them over, the worker
// processes them one at a time in the order they came, while the producer
// goes on filling the next one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wordsift {

template <class Batch> class ordered_worker {
public:
    // Batches handed over and not yet done, at most. Many, so that the
    // producer runs well ahead: the worker then finds what it reads in the
    // shared cache rather than in the producer's own, which is slower to
    // reach from another core, and the producer writes to memory that the
    // worker's cache no longer holds.
    static constexpr unsigned slots = 32;

    // work: what the worker does with each batch; it leaves the batch ready
    // to be filled again. An exception it throws is kept and thrown again in
    // the producer (see hand_over), and the batches after it are not worked
    // on. Batches weigh what the producer says (see hand_over); those handed
    // over and not yet done weigh at most max_weight, besides the last one.
    ordered_worker(std::function<void(Batch &)> work, std::size_t max_weight)
        : work_(std::move(work)), max_weight_(max_weight)
    {
    }
    ~ordered_worker()
    {
        if (!thread_.joinable())
            return;
        stop_.store(true);
        wake();
        thread_.join();
    }
    ordered_worker(const ordered_worker &) = delete;
    ordered_worker &operator=(const ordered_worker &) = delete;

    // The batch the producer fills.
    Batch &filling() { return batch_[submitted_.load(std::memory_order_relaxed) % slots]; }

    // Hands the batch being filled, of the given weight, over to the worker
    // (started on the first call), and waits until the next one is free and
    // the batches in hand weigh no more than max_weight. Throws what the
    // worker threw, once the batches before have been done.
    void hand_over(std::size_t weight)
    {
        if (!thread_.joinable() && !alone_) {
            try {
                thread_ = std::thread([this] { work_loop(); });
            } catch (const std::system_error &) {
                alone_ = true;   // no thread to be had: the producer works alone
            }
        }
        slot &b = batch_[submitted_.load(std::memory_order_relaxed) % slots];
        if (alone_) {
            submitted_.fetch_add(1);
            completed_.fetch_add(1);
            work_(b);
            return;
        }
        b.weight = weight;
        weight_in_.fetch_add(weight);
        submitted_.fetch_add(1);
        wake();
        wait([this] {
            return submitted_.load() - completed_.load() < slots && weight_in_.load() - weight_out_.load() <= max_weight_;
        });
        if (failed_.load())
            finish();
    }

    // Waits until every batch handed over is done, and throws what the
    // worker threw (once).
    void finish()
    {
        drain();
        if (failed_.load() && error_) {
            std::exception_ptr error = error_;
            error_ = nullptr;
            std::rethrow_exception(error);
        }
    }

    // Waits until every batch handed over is done.
    void drain()
    {
        wait([this] { return completed_.load() == submitted_.load(); });
    }

    // Whether the worker has failed: its batches since were not worked on.
    bool failed() const { return failed_.load(); }

private:
    void work_loop()
    {
        for (;;) {
            wait([this] { return stop_.load() || completed_.load() != submitted_.load(); });
            std::uint64_t done = completed_.load();
            if (done == submitted_.load())
                return;   // stopped with nothing left
            slot &b = batch_[done % slots];
            // Stopped before the producer finished (it failed): what is
            // left is not worked on.
            if (!failed_.load() && !stop_.load()) {
                try {
                    work_(b);
                } catch (...) {
                    error_ = std::current_exception();
                    failed_.store(true);
                }
            }
            if (failed_.load() || stop_.load())
                b.clear();
            weight_out_.fetch_add(b.weight);
            completed_.fetch_add(1);
            wake();
        }
    }

    // Waits until ready() holds: first spinning for about as long as a page
    // takes (most waits are short), then asleep until the other thread
    // wakes this one.
    template <class Ready> void wait(Ready ready)
    {
        for (unsigned i = 0; i < spins; i++) {
            if (ready())
                return;
#if defined(__SSE2__)
            _mm_pause();
#endif
        }
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1);
        changed_.wait(lock, ready);
        sleepers_.fetch_sub(1);
    }
    // After a change of a counter: a thread asleep in wait looks again.
    // (A waiter counts itself among the sleepers before it looks at the
    // counters for the last time, so that it cannot miss a change.)
    void wake()
    {
        if (sleepers_.load() == 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }

    static constexpr unsigned spins = 1 << 10;

    std::function<void(Batch &)> work_;
    std::size_t max_weight_;
    bool alone_ = false;
    // Each on a cache line of its own: the threads write them in turn.
    struct alignas(64) slot : Batch {
        std::size_t weight = 0;
    };
    slot batch_[slots];
    alignas(64) std::atomic<std::uint64_t> submitted_{0};
    std::atomic<std::size_t> weight_in_{0};
    alignas(64) std::atomic<std::uint64_t> completed_{0};
    std::atomic<std::size_t> weight_out_{0};
    alignas(64) std::atomic<bool> stop_{false}, failed_{false};
    std::exception_ptr error_;
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

} // namespace wordsift
