#pragma once

// Runs a program with its standard streams attached to the test, within a time
// limit, so that a program that hangs fails the test instead of stalling it.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pipe.h"

namespace support {

using Clock = std::chrono::steady_clock;

// Checks every interval until the check holds; false once the limit has passed.
template <typename Check>
bool poll_until(std::chrono::milliseconds limit, Check check,
                std::chrono::milliseconds interval = std::chrono::milliseconds(1))
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (check())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

struct Outcome {
    bool timed_out = false;
    int exit_status = -1;  // when it exited
    int signal = 0;        // when a signal ended it
    std::string out;       // standard output, up to keep_output bytes
    std::string out_tail;  // its last bytes, however long it was
    std::string err;       // standard error
    std::size_t out_bytes = 0;

    bool exited_with(int status) const { return !timed_out && signal == 0 && exit_status == status; }
    std::string describe() const;
};

// Fills the chunk with the next piece of input; false once the input is over.
using InputSource = std::function<bool(std::string& chunk)>;

struct Run {
    std::vector<std::string> argv;
    std::string stdin_path;  // standard input from this file, when set
    InputSource input;       // otherwise from this source through a pipe (empty input when unset)
    std::chrono::milliseconds limit{20000};
    std::size_t keep_output = std::numeric_limits<std::size_t>::max();
};

// Starts argv (found on the PATH) with these descriptors as its standard
// input, output and error, -1 standing for /dev/null; the test's other
// descriptors are not passed on when they close on exec, as every Pipe's do.
// The child takes SIGPIPE's default action, whatever the test does with it.
pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err);

// Wine could not start the program: it ended the process with status 1 and
// one line on standard error, before the process had a thread, so not one
// instruction of the program ran and its input is untouched. Either the
// process connected as wine's server shut down and had its connection reset,
// "wine client error:0: ...", the 0 being the id of a first thread the server
// had not yet given; or the fixed address of the page Windows shares with
// every process was taken (wine runs here without its preloader, which keeps
// that address free), "err:virtual:virtual_alloc_first_teb ...", from the
// set-up of the first thread, with no thread's id before it.
bool wine_did_not_start(const Outcome& outcome);

// Runs the program to its end. A run that wine did not start is reported on
// the test's standard error and made once more; any other outcome is final.
Outcome run(const Run& how);
Outcome run_with_input(std::vector<std::string> argv, std::string input,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));

// A program driven through pipes one exchange at a time.
class Dialogue {
public:
    // With nonblocking, the program's ends of both pipes are left non-blocking,
    // as a careless parent might leave them.
    explicit Dialogue(const std::vector<std::string>& argv, bool nonblocking = false);
    ~Dialogue();
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    // Waits until the output read so far ends with the text; false on timeout or end of output.
    bool wait_for_ending(std::string_view text, std::chrono::milliseconds limit);
    void send(std::string_view text);
    void close_input();
    // Waits for the program to end; its outcome, with all of its output.
    Outcome finish(std::chrono::milliseconds limit);
    const std::string& output() const { return out_; }
    pid_t pid() const { return pid_; }

private:
    bool read_some(Clock::time_point deadline);

    Pipe input_;   // the test writes, the program reads
    Pipe output_;  // the program writes its output and errors, the test reads
    pid_t pid_ = -1;
    std::string out_;
};

// A fresh folder under the system's temporary one, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Where the bytes of two texts first differ, shown with their surroundings.
std::string first_difference(std::string_view expected, std::string_view actual);

// The text as one word for a POSIX shell, whatever it holds (a space, a quote,
// a non-ASCII letter): in single quotes, each single quote of its own written
// as '\''.
std::string shell_word(std::string_view text);

// Bytes as C-style escapes, for messages.
std::string escaped(std::string_view bytes);

std::string read_file(const std::string& path);

// How many times the process has gone to sleep or stopped by itself so far:
// the count grows each time it wakes up (a key, a signal, a continue) and
// waits or stops again. -1 once it is gone.
long times_waited(pid_t pid);

// True once the process is asleep reading its standard input (a stopped
// process keeps showing its last system call, so its state is checked too),
// and, given times_waited from before, has woken up since.
bool wait_until_reading_stdin(pid_t pid, std::chrono::milliseconds limit, long waited_before = -1);

// True once the process is asleep in poll(2), waiting for a descriptor.
bool wait_until_polling(pid_t pid, std::chrono::milliseconds limit);

// True once the process is stopped and, given times_waited from before, has
// run since.
bool wait_until_stopped(pid_t pid, std::chrono::milliseconds limit, long waited_before = -1);

// True once that tracer holds the process: from then on it takes no step the
// tracer does not see.
bool wait_until_traced_by(pid_t pid, pid_t tracer, std::chrono::milliseconds limit);

// True once the process has ended (a zombie not yet reaped counts).
bool wait_until_gone(pid_t pid, std::chrono::milliseconds limit);

}  // namespace support
