/*
 * Converts a list of DVI files on several worker threads and hands each result to the caller's
 * callback in input order. Workers take the next index under one mutex, convert it, store the text
 * in its slot and mark it ready. The calling thread waits for the slot at next_to_hand, calls done
 * outside the lock, and then advances. A window keeps takers at most a fixed distance ahead of the
 * handing, and if done throws, the workers are stopped and joined before the exception is passed
 * on.
 */
#include "batch.h"

#include "fatal.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>

namespace wordsift {

namespace {

// A file that cannot be opened becomes a failed result carrying the error's rc and message, so one
// bad name does not stop the batch. A timeout in seconds becomes a deadline from now; for example,
// 2.5 gives now plus 2.5 s.
document_text convert_named(const std::string &given, const batch_settings &settings,
                            const std::shared_ptr<const parameter_tables> &tables, file_search &search,
                            document_memory &kept)
{
    int fd;
    try {
        fd = open_dvi_file(dvi_file_name(given));
    } catch (const sift::fatal_error &e) {
        document_text failed;
        failed.rc = e.rc;
        failed.error = e.message;
        return failed;
    }
    conversion_options options = settings.options;
    if (settings.timeout > 0) {
        options.deadline = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(settings.timeout));
    }
    fd_source in(fd);
    document_text d = convert_document(tables, options, search, in, &kept);
    close(fd);
    return d;
}

} // namespace

void run_batch(const std::vector<std::string> &names, const batch_settings &settings,
               std::shared_ptr<const parameter_tables> tables, file_search &search, const batch_result &done)
{
    const std::size_t count = names.size();
    unsigned jobs = settings.jobs ? settings.jobs : 1;
    // There are never more threads than names: 3 names with 8 jobs give 3 threads, and an empty
    // list still gives 1.
    if (jobs > count)
        jobs = unsigned(count ? count : 1);
    // Results wait here until every input before them is handed over; a
    // worker runs at most this far ahead, which bounds the texts held.
    const std::size_t window = 4 * std::size_t(jobs);
    std::vector<document_text> results(count);
    std::vector<char> ready(count, 0);
    std::size_t next_to_take = 0, next_to_hand = 0;
    std::mutex lock;
    std::condition_variable changed;

    bool stop = false;   // the caller's handling failed: no more documents
    auto work = [&] {
        // What the cascade learns is kept from one document to the next of
        // this thread: every document has the same tables and options.
        document_memory kept;
        for (;;) {
            std::size_t index;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stop || next_to_take >= count || next_to_take < next_to_hand + window; });
                if (stop || next_to_take >= count)
                    return;
                index = next_to_take++;
            }
            document_text d;
            try {
                d = convert_named(names[index], settings, tables, search, kept);
            } catch (const std::bad_alloc &) {
                d.rc = 4;
                d.error = "Out of memory";
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                results[index] = std::move(d);
                ready[index] = 1;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < jobs; i++)
        workers.emplace_back(work);

    auto finish_workers = [&] {
        for (std::thread &t : workers)
            t.join();
    };
    try {
        for (; next_to_hand < count;) {
            document_text d;
            {
                std::unique_lock<std::mutex> hold(lock);
                // Results are moved out, so a handed-over text is no longer held here.
                changed.wait(hold, [&] { return ready[next_to_hand] != 0; });
                d = std::move(results[next_to_hand]);
            }
            // Called without the lock, so workers keep converting while the caller handles the
            // result.
            done(next_to_hand, names[next_to_hand], d);
            {
                std::lock_guard<std::mutex> hold(lock);
                next_to_hand++;
            }
            // Advancing next_to_hand widens the window, so this wakes workers that were waiting on
            // it.
            changed.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // Wakes every waiting worker so each returns, making the joins below finish before the
            // exception goes to the caller.
            stop = true;
        }
        changed.notify_all();
        finish_workers();
        throw;
    }
    finish_workers();
}

} // namespace wordsift
