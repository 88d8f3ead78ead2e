#pragma once

// A pipe that stands in for a keyboard: bytes sent at one end, read by the
// code under test at the other.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace support {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        close_write();
        ::close(read);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void send(const std::string& bytes) const
    {
        ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_write()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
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
};

}  // namespace support
