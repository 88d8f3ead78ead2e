// The waits of the key reader and of the standard streams where poll(2) does
// not support the descriptor, as macOS's poll does not support a terminal: it
// answers POLLNVAL at once. This program's own poll does the same for every
// descriptor, and the key reader must still wait, on a pipe here, for the
// rest of a key and for a descriptor left non-blocking.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "pipe.h"
#include "tasto_posix.h"

namespace {

std::atomic<int> polls{0};

}  // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int)
{
    ++polls;
    for (nfds_t i = 0; i < count; ++i)
        fds[i].revents = POLLNVAL;
    return static_cast<int>(count);
}

namespace {

using namespace std::chrono_literals;

constexpr int wait_ms = 50;

using support::Pipe;

// A key whose end shows only in a byte that never comes: the reader must give
// up after its wait. If it read instead, only the byte typed afterwards, after
// the key was read or after a bound, would wake it.
TEST(WaitWithoutPoll, AKeyWhoseRestNeverComesEndsAfterTheWait)
{
    for (const std::string first : {"\x1b", "\xc3", "\x1b["}) {
        SCOPED_TRACE(first);
        Pipe pipe;
        pipe.send(first);
        std::mutex lock;
        std::condition_variable changed;
        bool read = false;
        std::thread typist([&] {
            std::unique_lock<std::mutex> held(lock);
            changed.wait_for(held, 10s, [&] { return read; });
            pipe.send("x");
        });
        const Tasto tasto = leggi_tasto(pipe.read, wait_ms);
        {
            const std::lock_guard<std::mutex> held(lock);
            read = true;
        }
        changed.notify_one();
        typist.join();
        EXPECT_EQ(tasto.esito, EsitoTasto::letto);
        EXPECT_EQ(tasto.avanzo, -1);
        EXPECT_EQ(pipe.unread(), "x") << "the key took a byte typed after it";
    }
}

// Left non-blocking, an empty descriptor is waited on, not asked again and
// again: one poll, which says nothing useful, then a wait that sleeps.
TEST(WaitWithoutPoll, ANonBlockingDescriptorIsWaitedOnWithoutSpinning)
{
    Pipe pipe;
    ::fcntl(pipe.read, F_SETFL, O_NONBLOCK);
    polls = 0;
    std::thread typist([&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (polls == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        pipe.send("k");
    });
    const Tasto tasto = leggi_tasto(pipe.read, wait_ms);
    typist.join();
    EXPECT_EQ(tasto.esito, EsitoTasto::letto);
    EXPECT_LE(polls.load(), 3) << "the reader spun on a descriptor it could not wait on";
}

}  // namespace
