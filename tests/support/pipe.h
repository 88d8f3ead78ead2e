#pragma once

// A pipe between a test and what it drives: a keyboard's bytes sent at one
// end and read by the code under test at the other, or a standard stream of a
// program the test starts (support::spawn). Both ends close on exec, so that
// a child started later holds only the ends it is given. (pipe2 would do that
// in one call, but macOS has no pipe2.)

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace support {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        for (const int fd : fds)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        close_write();
        close_read();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Writes all the bytes, however many calls that takes; a failure fails
    // the test (from any thread, which an exception would not).
    void send(std::string_view bytes) const
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(write, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ADD_FAILURE() << "write to a pipe: " << (n < 0 ? std::strerror(errno) : "nothing written");
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void close_write() { close(write); }
    void close_read() { close(read); }

    // What is still in the pipe, without waiting.
    std::string unread() const
    {
        ::fcntl(read, F_SETFL, O_NONBLOCK);
        std::string rest;
        char buffer[256];
        for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;)
            rest.append(buffer, static_cast<std::size_t>(n));
        return rest;
    }

    // Closes one end, once: -1 afterwards.
    static void close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

}  // namespace support
