#pragma once

// A real terminal for tests: a tmux pane of a given size on a private server,
// typed into with send-keys and read with capture-pane, commands sent through
// the control-mode client that holds the session (below). Everything the pane
// prints is also logged, echo included.
//
// The server lives no longer than the test process, however that ends (a
// failed assertion, Ctrl+C on ctest, a timeout's kill): the session is held by
// a control-mode client whose input is a pipe only this process writes to.
// When the process is gone the pipe ends, the client leaves, the session,
// which may not outlive its last client, is destroyed, and the server, left
// with none, exits. The pane's terminal hangs up on the way, and the programs
// in it get SIGHUP as from a closed terminal window.
//
// The same client tells each time the pane prints (its %output
// notifications): that is what wakes a wait for the screen, which looks at the
// screen again once the pane has printed something since, or a quarter of a
// second has passed (a pane whose command has ended may print its last bytes
// untold).

#include <sys/types.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pipe.h"
#include "process.h"

namespace support {

class TmuxPane {
public:
    // Starts command in a width x height pane, in a scratch folder of its own.
    TmuxPane(const std::string& command, int width, int height);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    const std::string& folder() const { return folder_.path(); }
    void type(std::string_view text);         // literal text, sent as its bytes
    void press(std::string_view key);         // a key by tmux's name: Enter, Up, F5, C-c...
    void send_bytes(std::string_view bytes);  // raw bytes, as a terminal that sends them would
    std::vector<std::string> screen();        // the visible rows, trailing spaces trimmed
    std::string log();                        // all the bytes the pane has printed so far
    int history_size();                       // lines scrolled off the top that can be scrolled back to
    pid_t process();                          // the pane's own process: its command, once started
    termios settings();                       // its terminal's, as the programs in it have set them

    // Looks at the screen now and again each time the pane has printed
    // something, until the condition holds; false when the time runs out.
    // No look is taken while the pane prints nothing, but for one every
    // quarter of a second.
    bool wait_for(const std::function<bool(const std::vector<std::string>&)>& condition,
                  std::chrono::milliseconds limit);
    bool wait_for_line(std::string_view line, std::chrono::milliseconds limit);
    // Reads the log until the condition holds; false when the time runs out.
    bool wait_for_log(const std::function<bool(const std::string&)>& condition, std::chrono::milliseconds limit);

    pid_t server();  // the tmux server's process

private:
    // A tmux command, through the client: its output.
    std::string command(const std::vector<std::string>& arguments);
    // The same in a tmux process of its own, for what must work without
    // the client.
    std::string tmux(std::vector<std::string> arguments);
    void end();  // the server, the client and the reader, each gone when it returns
    void read_notifications();
    // How many times the pane has printed so far; and a wait, until the
    // time given, for it to print again.
    std::size_t printed();
    void wait_for_output(std::size_t printed, Clock::time_point until);

    ScratchFolder folder_;
    std::string socket_;
    Pipe input_;          // the client's commands: only this process writes to it
    Pipe notifications_;  // what the client tells
    Pipe stop_;           // ends the reader, whatever the client does
    pid_t client_ = -1;   // the control-mode client that holds the session

    std::mutex mutex_;  // guards what follows, which the reader fills
    std::condition_variable changed_;
    bool attached_ = false;
    bool client_gone_ = false;
    std::size_t outputs_ = 0;  // %output notifications so far
    bool awaiting_answer_ = false;
    bool answered_ = false;
    bool failed_ = false;
    std::string answer_;
    std::mutex commanding_;  // one command at a time
    std::thread reader_;
};

// A text as a terminal with tab stops every 8 columns shows it on one row.
std::string expand_tabs(std::string_view text);

// The screen these rows, as written, make on a terminal: tabs expanded,
// joined as shown() joins them.
std::string screen_of(const std::vector<std::string>& rows);

// The rows a text fills on a freshly cleared screen (a leading form feed, the
// cleared screen of redirected output, dropped), as written: tabs and trailing
// spaces kept.
std::vector<std::string> rows_of(std::string_view text);

// The pane's rows from the first to the last non-empty one, joined by line feeds.
std::string shown(const std::vector<std::string>& rows);

// The process whose id the file holds, once the file is written; -1 on timeout.
pid_t wait_for_pid_file(const std::string& path, std::chrono::milliseconds limit);

// What the tests in a pane share: the pane, running a command, and waits for
// what it shows, each bounded by the fixture's limit and telling, when it
// fails, what the screen held.
class PaneTest : public testing::Test {
protected:
    PaneTest(const std::string& command, std::chrono::milliseconds limit, int width = 80, int height = 24)
        : pane(command, width, height), wait_limit(limit)
    {
    }

    TmuxPane pane;
    const std::chrono::milliseconds wait_limit;

    // A file in the pane's folder, where its command starts.
    std::string path(const std::string& name) const { return pane.folder() + "/" + name; }

    // Types the line and Enter.
    void enter(const std::string& line);

    // The screen, as shown() joins its rows; or the rows as written, tabs and all.
    testing::AssertionResult shows(const std::string& expected);
    testing::AssertionResult shows(const std::vector<std::string>& rows) { return shows(screen_of(rows)); }

    // A row of the screen, as written, tabs and all.
    testing::AssertionResult shows_line(const std::string& row);
};

}  // namespace support
