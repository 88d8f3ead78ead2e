#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace support {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t tail_bytes = 4096;

void fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

int remaining_ms(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

// Waits for the child to end by the deadline, killing it past that.
void reap(pid_t pid, Clock::time_point deadline, Outcome& outcome)
{
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            fail("waitpid");
        if (Clock::now() >= deadline) {
            outcome.timed_out = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    if (WIFEXITED(status))
        outcome.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
}

}  // namespace

pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err)
{
    // A child must not inherit the test's own indifference to broken pipes.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        // Only calls that are safe between fork and exec: the test may have
        // threads of its own.
        ::signal(SIGPIPE, SIG_DFL);
        const int streams[] = {in, out, err};
        for (int target = 0; target < 3; ++target) {
            int from = streams[target];
            if (from < 0)
                from = ::open("/dev/null", O_RDWR);
            if (from == target)
                ::fcntl(target, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
            else
                ::dup2(from, target);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

std::string Outcome::describe() const
{
    std::ostringstream text;
    if (timed_out)
        text << "timed out; ";
    if (signal != 0)
        text << "ended by signal " << signal << "; ";
    else
        text << "exit status " << exit_status << "; ";
    text << out_bytes << " bytes of output";
    // A dialogue's standard error comes in its output: its last bytes say why it ended.
    const std::string_view last = out_tail.empty() ? out : out_tail;
    if (!last.empty())
        text << ", ending: " << escaped(last.substr(last.size() - std::min<std::size_t>(last.size(), 300)));
    if (!err.empty())
        text << "; standard error:\n" << err.substr(0, 4000);
    else if (out_bytes == 0)
        text << ", and nothing on standard error";
    return text.str();
}

bool wine_did_not_start(const Outcome& outcome)
{
    constexpr std::string_view lines[] = {"wine client error:0: ", "err:virtual:virtual_alloc_first_teb "};
    const auto begins_with = [&](std::string_view line) { return outcome.err.starts_with(line); };
    return outcome.exited_with(1) && outcome.out_bytes == 0 && outcome.err.find('\n') == outcome.err.size() - 1 &&
           std::any_of(std::begin(lines), std::end(lines), begins_with);
}

namespace {

// What a second run is given through the pipe before the source's next piece:
// every piece the first run took, when they were few enough to keep.
constexpr std::size_t most_kept = std::size_t{1} << 20;

// One run. The replay goes first into the pipe; kept, while it holds a text,
// gathers every piece taken from the source, and holds none once they outgrow
// most_kept.
Outcome run_once(const Run& how, const std::string& replay, std::optional<std::string>& kept)
{
    Outcome outcome;
    Pipe out;
    Pipe err;
    Pipe in;
    if (!how.stdin_path.empty()) {
        in.close_read();
        in.close_write();
        in.read = ::open(how.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in.read < 0)
            fail(how.stdin_path.c_str());
    }
    const pid_t pid = spawn(how.argv, in.read, out.write, err.write);
    in.close_read();
    out.close_write();
    err.close_write();
    if (in.write >= 0)
        ::fcntl(in.write, F_SETFL, O_NONBLOCK);

    const auto deadline = Clock::now() + how.limit;
    std::string chunk = replay;
    std::size_t sent = 0;
    if (!how.input)
        Pipe::close(in.write);
    char buffer[65536];

    while ((out.read >= 0 || err.read >= 0) && Clock::now() < deadline) {
        if (in.write >= 0 && sent == chunk.size()) {
            chunk.clear();
            sent = 0;
            if (!how.input(chunk))
                Pipe::close(in.write);
            else if (kept && kept->size() + chunk.size() <= most_kept)
                kept->append(chunk);
            else
                kept.reset();
        }
        pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
        if (::poll(fds, 3, remaining_ms(deadline)) < 0 && errno != EINTR)
            fail("poll");
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t n = ::write(in.write, chunk.data() + sent, chunk.size() - sent);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                Pipe::close(in.write);  // the program stopped reading
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            int& fd = i == 0 ? out.read : err.read;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (n == 0 || errno != EINTR)
                    Pipe::close(fd);
                continue;
            }
            if (i == 1) {
                outcome.err.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            outcome.out_bytes += static_cast<std::size_t>(n);
            outcome.out_tail.append(buffer, static_cast<std::size_t>(n));
            if (outcome.out_tail.size() > tail_bytes)
                outcome.out_tail.erase(0, outcome.out_tail.size() - tail_bytes);
            const std::size_t room = how.keep_output - std::min(how.keep_output, outcome.out.size());
            outcome.out.append(buffer, std::min(room, static_cast<std::size_t>(n)));
        }
    }
    in.close_write();
    out.close_read();
    err.close_read();
    reap(pid, deadline, outcome);
    return outcome;
}

}  // namespace

Outcome run(const Run& how)
{
    std::optional<std::string> kept(std::in_place);
    const Outcome outcome = run_once(how, "", kept);
    if (!wine_did_not_start(outcome) || !kept)
        return outcome;
    // The program never ran, so it read nothing: the second run is given the
    // same input, the file from its start or the pieces the first one took.
    std::cerr << "wine did not start the program, run again: " << outcome.err << std::flush;
    std::optional<std::string> not_kept;
    return run_once(how, *kept, not_kept);
}

Outcome run_with_input(std::vector<std::string> argv, std::string input, milliseconds limit)
{
    bool given = false;
    Run how;
    how.argv = std::move(argv);
    how.limit = limit;
    how.input = [&given, input = std::move(input)](std::string& chunk) {
        if (given)
            return false;
        chunk = input;
        given = true;
        return true;
    };
    return run(how);
}

Dialogue::Dialogue(const std::vector<std::string>& argv, bool nonblocking)
{
    if (nonblocking) {
        ::fcntl(input_.read, F_SETFL, O_NONBLOCK);
        ::fcntl(output_.write, F_SETFL, O_NONBLOCK);
    }
    pid_ = spawn(argv, input_.read, output_.write, output_.write);
    input_.close_read();
    output_.close_write();
}

Dialogue::~Dialogue()
{
    input_.close_write();
    output_.close_read();
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Dialogue::read_some(Clock::time_point deadline)
{
    if (output_.read < 0)
        return false;
    pollfd fd{output_.read, POLLIN, 0};
    const int ready = ::poll(&fd, 1, remaining_ms(deadline));
    if (ready <= 0)
        return ready < 0 && errno == EINTR;
    char buffer[4096];
    const ssize_t n = ::read(output_.read, buffer, sizeof buffer);
    if (n <= 0) {
        output_.close_read();
        return false;
    }
    out_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool Dialogue::wait_for_ending(std::string_view text, milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!std::string_view(out_).ends_with(text)) {
        if (Clock::now() >= deadline || (!read_some(deadline) && output_.read < 0))
            return false;
    }
    return true;
}

void Dialogue::send(std::string_view text)
{
    input_.send(text);
}

void Dialogue::close_input()
{
    input_.close_write();
}

Outcome Dialogue::finish(milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    input_.close_write();
    while (Clock::now() < deadline && output_.read >= 0)
        read_some(deadline);
    Outcome outcome;
    reap(pid_, deadline, outcome);
    pid_ = -1;
    outcome.out = out_;
    outcome.out_bytes = out_.size();
    return outcome;
}

ScratchFolder::ScratchFolder(const std::string& prefix)
    : path_((std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string())
{
    if (::mkdtemp(path_.data()) == nullptr)
        fail("mkdtemp");
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string shell_word(std::string_view text)
{
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string escaped(std::string_view bytes)
{
    std::string text;
    for (const unsigned char c : bytes) {
        switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\f':
            text += "\\f";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                text += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            }
        }
    }
    return text;
}

std::string first_difference(std::string_view expected, std::string_view actual)
{
    const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (e == expected.end() && a == actual.end())
        return "";
    const auto at = static_cast<std::size_t>(e - expected.begin());
    const std::size_t from = at < 40 ? 0 : at - 40;
    std::ostringstream text;
    text << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got "
         << actual.size() << ")\n  expected: ..." << escaped(expected.substr(from, at - from + 40))
         << "\n  actual:   ..." << escaped(actual.substr(std::min(from, actual.size()), at - from + 40));
    return text.str();
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

namespace {

// A process as the system shows it from outside: the one piece of this file
// that only Linux has (/proc), kept here so that the rest builds anywhere.
struct Seen {
    char state = '\0';     // R, S, T, Z...; '\0' once the process is gone
    std::string call;      // the system call it is in, by name ("read", "poll", ...), when known
    std::string argument;  // that call's first argument, as /proc writes it ("0x0")
    long waits = -1;       // how many times it has gone to sleep or stopped by itself
    pid_t tracer = 0;      // the process tracing it, 0 if none
};

#ifdef __linux__
// /proc gives the numbers of the running kernel's system calls. Under an
// emulator (qemu-user running a build for another processor) those are the
// host's, not this build's.
struct SystemCall {
    long number;
    const char* name;
};
#ifdef SUPPORT_HOST_SYSCALLS_X86_64
constexpr SystemCall system_calls[] = {{0, "read"}, {7, "poll"}, {23, "select"}, {270, "pselect6"}, {271, "ppoll"}};
#else
constexpr SystemCall system_calls[] = {
    {SYS_read, "read"},
#ifdef SYS_poll
    {SYS_poll, "poll"},
#endif
#ifdef SYS_select
    {SYS_select, "select"},
#endif
    {SYS_pselect6, "pselect6"},
    {SYS_ppoll, "ppoll"},
};
#endif

std::string text_of(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Seen look_at(pid_t pid)
{
    // The main thread's own files, which say the same as the process's:
    // qemu-user answers a read of its own /proc/PID/stat with a made-up one.
    const std::string proc = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    Seen seen;
    const std::string stat = text_of(proc + "/stat");
    const auto name_end = stat.rfind(')');  // the name in parentheses may hold anything
    if (name_end == std::string::npos || name_end + 2 >= stat.size())
        return seen;
    seen.state = stat[name_end + 2];

    std::istringstream syscall(text_of(proc + "/syscall"));
    long number = -1;
    if (syscall >> number >> seen.argument) {
        for (const auto& known : system_calls)
            if (known.number == number)
                seen.call = known.name;
    }

    std::istringstream status(text_of(proc + "/status"));
    for (std::string line; std::getline(status, line);) {
        constexpr std::string_view waits = "voluntary_ctxt_switches:";
        constexpr std::string_view tracer = "TracerPid:";
        if (line.starts_with(waits))
            seen.waits = std::stol(line.substr(waits.size()));
        else if (line.starts_with(tracer))
            seen.tracer = static_cast<pid_t>(std::stol(line.substr(tracer.size())));
    }
    return seen;
}
#else
// Elsewhere nothing is seen, and every wait below ends false at its limit.
Seen look_at(pid_t)
{
    Seen seen;
    seen.state = '?';
    return seen;
}
#endif

}  // namespace

long times_waited(pid_t pid)
{
    return look_at(pid).waits;
}

bool wait_until_reading_stdin(pid_t pid, milliseconds limit, long waited_before)
{
    return poll_until(limit, [&] {
        // A stopped process keeps showing its last system call: its state tells.
        const Seen seen = look_at(pid);
        return seen.state == 'S' && seen.call == "read" && seen.argument == "0x0" && seen.waits > waited_before;
    });
}

bool wait_until_polling(pid_t pid, milliseconds limit)
{
    return poll_until(limit, [&] {
        const Seen seen = look_at(pid);
        return seen.state == 'S' &&
               (seen.call == "poll" || seen.call == "ppoll" || seen.call == "select" || seen.call == "pselect6");
    });
}

bool wait_until_stopped(pid_t pid, milliseconds limit, long waited_before)
{
    return poll_until(limit, [&] {
        const Seen seen = look_at(pid);
        return seen.state == 'T' && seen.waits > waited_before;
    });
}

bool wait_until_traced_by(pid_t pid, pid_t tracer, milliseconds limit)
{
    return poll_until(limit, [&] { return look_at(pid).tracer == tracer; });
}

bool wait_until_gone(pid_t pid, milliseconds limit)
{
    return poll_until(limit, [&] {
        const char state = look_at(pid).state;
        return state == '\0' || state == 'Z';
    });
}

}  // namespace support
