// The waits of the key reader and of the standard streams, whatever poll(2)
// does. This test program brings its own poll, which the code under test
// calls instead of the system's: it passes the call on; or answers POLLNVAL
// at once for every descriptor, as macOS's poll does for a terminal, where the
// waits must fall back on select(); or fails, as a poll out of memory does,
// where the waits must report the failure instead of asking again and again.
// Its own write can likewise return 0, having written nothing.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "pipe.h"
#include "sistema.h"
#include "tasto.h"

namespace {

enum class Poll {
    system,       // the system's own
    unsupported,  // POLLNVAL at once for every descriptor
    failing,      // -1 with ENOMEM
};

std::atomic<Poll> poll_does{Poll::system};
std::atomic<int> polls{0};
// A code under test that asks again after a failure (or after POLLNVAL) would
// spin for ever: after this many calls the poll passes the call on, and the
// test that set it up makes the wait end (a byte to read, room to write), so
// that the test fails instead of hanging.
constexpr int failures_before_rescue = 1000;
std::function<void()> rescue;

// The descriptor whose writes write nothing and return 0; -1 for none.
std::atomic<int> writes_nothing_on{-1};
std::atomic<int> empty_writes{0};

template <typename Function> Function* next_definition(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeout)
{
    static const auto system_poll = next_definition<int(pollfd*, nfds_t, int)>("poll");
    ++polls;
    switch (poll_does.load()) {
    case Poll::system:
        break;
    case Poll::unsupported:
        if (polls <= failures_before_rescue) {
            for (nfds_t i = 0; i < count; ++i)
                fds[i].revents = POLLNVAL;
            return static_cast<int>(count);
        }
        break;
    case Poll::failing:
        if (polls <= failures_before_rescue) {
            errno = ENOMEM;
            return -1;
        }
        break;
    }
    if (polls == failures_before_rescue + 1) {
        poll_does = Poll::system;
        if (rescue)
            rescue();
    }
    return system_poll(fds, count, timeout);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto system_write = next_definition<ssize_t(int, const void*, size_t)>("write");
    if (fd == writes_nothing_on && ++empty_writes <= failures_before_rescue)
        return 0;
    return system_write(fd, data, size);
}

namespace {

using namespace std::chrono_literals;

constexpr int wait_ms = 50;

using support::Pipe;

// Each test starts with the system's poll and write.
class Waits : public testing::Test {
protected:
    void TearDown() override
    {
        poll_does = Poll::system;
        polls = 0;
        rescue = nullptr;
        writes_nothing_on = -1;
        empty_writes = 0;
    }
};

class WaitForTheRestOfAKey : public Waits, public testing::WithParamInterface<Poll> {};

// A key whose end shows only in a byte that never comes: the reader must give
// up after its wait. If it read instead, only the byte typed afterwards, after
// the key was read or after a bound, would wake it.
TEST_P(WaitForTheRestOfAKey, AKeyWhoseRestNeverComesEndsAfterTheWait)
{
    poll_does = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Polls, WaitForTheRestOfAKey, testing::Values(Poll::system, Poll::unsupported),
                         [](const testing::TestParamInfo<Poll>& info) {
                             return info.param == Poll::system ? "with_poll" : "with_select";
                         });

// Left non-blocking, an empty descriptor is waited on, not asked again and
// again: one poll, which says nothing useful, then a wait that sleeps.
TEST_F(Waits, ANonBlockingDescriptorIsWaitedOnWithoutSpinningWhereThePollCannotWait)
{
    Pipe pipe;
    ::fcntl(pipe.read, F_SETFL, O_NONBLOCK);
    poll_does = Poll::unsupported;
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

// Where poll cannot wait on a descriptor, select() can only for one below
// FD_SETSIZE: above that the wait cannot be made, and the read fails instead
// of asking again and again.
TEST_F(Waits, ADescriptorNoWaitCanTakeIsAFailedRead)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, FD_SETSIZE + 1));
    if (limit.rlim_cur <= FD_SETSIZE)
        GTEST_SKIP() << "no descriptor above FD_SETSIZE can be had here";
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    Pipe pipe;
    const int high = ::dup2(pipe.read, FD_SETSIZE);
    ASSERT_EQ(high, FD_SETSIZE);
    ::fcntl(high, F_SETFL, O_NONBLOCK);
    poll_does = Poll::unsupported;
    rescue = [&] { pipe.send("k"); };
    char byte = 0;
    errno = 0;
    EXPECT_EQ(leggi_descrittore(high, &byte, 1), -1) << "read " << byte;
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(polls.load(), 1) << "asked again where no wait could be made";
    ::close(high);
    ::setrlimit(RLIMIT_NOFILE, &before);
}

// A wait that fails is a failed read, not a reason to read again.
TEST_F(Waits, AFailingWaitForInputIsAFailedRead)
{
    Pipe pipe;
    ::fcntl(pipe.read, F_SETFL, O_NONBLOCK);
    poll_does = Poll::failing;
    rescue = [&] { pipe.send("k"); };
    char byte = 0;
    errno = 0;
    EXPECT_EQ(leggi_descrittore(pipe.read, &byte, 1), -1) << "read " << byte;
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(polls.load(), 1) << "asked again after the wait failed";
}

// The same for the wait for the rest of a key: the key reader reports it.
TEST_F(Waits, AFailingWaitForTheRestOfAKeyIsAFailedRead)
{
    Pipe pipe;
    pipe.send("\x1b");
    poll_does = Poll::failing;
    errno = 0;
    const Tasto tasto = leggi_tasto(pipe.read, wait_ms);
    EXPECT_EQ(tasto.esito, EsitoTasto::errore) << "the failure was taken for a key that had ended";
    EXPECT_EQ(errno, ENOMEM);
}

struct Ended {
    bool exited = false;
    int status = -1;
    std::string error;  // what it wrote on standard error
};

// Runs the writer in a child with standard output on a pipe filled up and
// left non-blocking, and standard error on another pipe; how it ended, once
// it has, within a bound.
Ended write_in_a_child(const std::function<void(int full_pipe_reader)>& writer)
{
    Pipe output;
    Pipe error;
    ::fcntl(output.write, F_SETFL, O_NONBLOCK);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output.write, STDOUT_FILENO);
        ::dup2(error.write, STDERR_FILENO);
        writer(output.read);
        ::_exit(0);
    }
    error.close_write();
    Ended ended;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (::waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ended.error = "still writing after the bound";
            return ended;
        }
        std::this_thread::sleep_for(1ms);
    }
    ended.exited = WIFEXITED(status);
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended.error = error.unread();
    return ended;
}

void fill(int fd)
{
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
}

// Standard output full: the wait for room fails, and the program ends as for
// any failed write, with one line and status 1.
TEST_F(Waits, AFailingWaitForRoomToWriteEndsTheProgramAsAFailedWrite)
{
    const Ended ended = write_in_a_child([](int reader) {
        fill(STDOUT_FILENO);
        poll_does = Poll::failing;
        rescue = [reader] {
            ::fcntl(reader, F_SETFL, O_NONBLOCK);
            char buffer[65536];
            while (::read(reader, buffer, sizeof buffer) > 0) {
            }
        };
        scrivi_uscita("ciao", 4);
    });
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.status, 1) << ended.error;
    EXPECT_EQ(ended.error, "voci: standard output: " + std::string(std::strerror(ENOMEM)) + "\n");
}

// A write that writes nothing will not do better the next time: a failure.
TEST_F(Waits, AWriteThatWritesNothingEndsTheProgramAsAFailedWrite)
{
    const Ended ended = write_in_a_child([](int) {
        writes_nothing_on = STDOUT_FILENO;
        scrivi_uscita("ciao", 4);
    });
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.status, 1) << ended.error;
    EXPECT_EQ(ended.error, "voci: standard output: " + std::string(std::strerror(EIO)) + "\n");
}

}  // namespace
