#include "cddb_server/peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace cddbpeers {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Guards against a peer that never comes up; no speed requirement.
constexpr auto kStartGuard = 20s;

// Make the system call inside the argument, so that errno is still the one it set when the text is
// built.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + " failed: " + std::strerror(errno));
}

// Port 0 lets the kernel choose a free port at bind; BoundPort then tells which one it took.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    Check(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0, "getsockname");
    return ntohs(a.sin_port);
}

// Starts argv with stdin and stdout as given (-1: /dev/null for stdin, the
// file at errPath for stdout) and stderr to the file at errPath.
pid_t Spawn(const std::vector<std::string>& args, int stdinFd, int stdoutFd, const fs::path& errPath) {
    // A peer reads its input from /dev/null: a machine where that is no
    // device is named as the fault, not the peer.
    struct stat null {};
    // Without this test, opening a missing /dev/null would fail inside the spawn and look like a
    // peer that cannot start.
    if (stdinFd < 0 && (::stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode)))
        throw std::runtime_error("/dev/null is no character device: this machine is broken");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates at 0 and 1 stay open across the exec even when the original descriptor is
    // close-on-exec, so a peer gets its end of a pipe and no other.
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Stdout and stderr may both go to this file through separate opens; O_APPEND keeps one from
    // overwriting the other.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The pointers lead into args, which outlives the call. The list must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno. Callers see only -1, which
    // Stop and the waiting loops take as "no process".
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Ends a process this helper started: politely first, then for sure.
void Stop(pid_t pid) {
    // kill with 0 or -1 would signal the whole process group or every process it may reach.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // About two seconds in steps of 1 ms. The waitpid that sees the end also reaps the process, so
    // no zombie is left.
    for (int i = 0; i < 2000; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(1ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Reads one line from fd, waiting at most until the deadline.
bool ReadLine(int fd, std::string* line, std::chrono::steady_clock::time_point deadline) {
    line->clear();
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // The rest is cut to whole milliseconds, so less than 1 ms counts as expired.
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupting signal goes round again, where the deadline decides.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char c;
        // One byte at a time, so nothing after the newline is taken from the pipe and lost to the
        // next call.
        ssize_t n = ::read(fd, &c, 1);
        // End of file gives false even after part of a line. A peer that dies thus ends the wait
        // at once.
        if (n <= 0) return false;
        if (c == '\n') return true;
        *line += c;
    }
}

// Whether the process listens on the loopback port: a listening socket of
// /proc/net/tcp at 127.0.0.1:port whose inode is one of its descriptors.
bool Listens(pid_t pid, uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    char local[32];
    // The table shows the address as a hexadecimal word in the machine's byte order, here
    // little-endian, and the port as a plain hexadecimal number: port 8080 is "0100007F:1F90".
    std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(port));
    std::string inode;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, node;
        words >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            node;
        // State 0A is LISTEN; connections that share the local address and port have other states
        // and are passed over.
        if (address == local && state == "0A") inode = node;
    }
    if (inode.empty()) return false;
    const std::string want = "socket:[" + inode + "]";
    std::error_code ec;
    // With ec given, a process that is already gone yields an empty range instead of an exception.
    // Descriptors that are sockets are links of the form "socket:[inode]".
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code ignored;
        if (fs::read_symlink(fd.path(), ignored).string() == want) return true;
    }
    return false;
}

// --- the server's log: one flat JSON object a line, with one nested object --------------------

class JsonReader {
  public:
    // Keeps a reference, so the text must outlive the reader.
    explicit JsonReader(const std::string& text) : s_(text) {}

    // Fills r as it goes, so after false it may hold part of the line. Values must be strings or
    // one level of object; a number or an array fails the line.
    bool Object(LoggedRequest* r) {
        if (!Eat('{')) return false;
        if (Eat('}')) return true;
        do {
            std::string key;
            if (!String(&key) || !Eat(':')) return false;
            // A nested object goes to the headers whatever its key is. The continue jumps to the
            // loop's condition, so the comma after the object is still eaten.
            if (Peek() == '{') {
                if (!Headers(&r->headers)) return false;
                continue;
            }
            std::string value;
            // Strings under unknown keys are read and dropped, so the log may carry more fields
            // than are kept here.
            if (!String(&value)) return false;
            if (key == "via") r->via = value;
            if (key == "line") r->line = value;
            if (key == "target") r->target = value;
            if (key == "version") r->version = value;
            if (key == "cmd") r->cmd = value;
            if (key == "hello") r->hello = value;
            if (key == "proto") r->proto = value;
        } while (Eat(','));
        return Eat('}');
    }

  private:
    bool Headers(std::map<std::string, std::string>* out) {
        if (!Eat('{')) return false;
        if (Eat('}')) return true;
        do {
            std::string key, value;
            if (!String(&key) || !Eat(':') || !String(&value)) return false;
            (*out)[key] = value;
        } while (Eat(','));
        return Eat('}');
    }
    // Skips spaces between tokens only; String walks its contents by index, so spaces inside a
    // string are kept. '\0' stands for the end of the text.
    char Peek() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++i_;
        return true;
    }
    bool String(std::string* out) {
        if (!Eat('"')) return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
                case 'n':
                    *out += '\n';
                    break;
                case 'r':
                    *out += '\r';
                    break;
                case 't':
                    *out += '\t';
                    break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return false;
                    unsigned v = std::stoul(s_.substr(i_, 4), nullptr, 16);
                    i_ += 4;
                    *out += static_cast<char>(v & 0xFF);  // the server writes Latin-1
                    break;
                }
                // An escaped quote, backslash or slash stands for itself.
                default:
                    *out += e;
            }
        }
        return Eat('"');
    }
    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

CddbServer::CddbServer(const fs::path& workDir, const fs::path& db, const std::string& configJson) {
    fs::create_directories(workDir);
    fs::create_directories(db);
    log_ = workDir / "server.log";
    fs::path config = workDir / "server.json";
    std::ofstream(config) << configJson;
    int in[2], out[2];
    // Close-on-exec keeps these ends out of other children. A stray copy of the stdin pipe's write
    // end would keep the server from seeing end of file when the destructor closes ours.
    Check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0, "pipe");
    pid_ = Spawn({CDDB_TEST_PYTHON, CDDB_SERVER_SCRIPT, "--db", db.string(), "--log", log_.string(),
                  "--config", config.string()},
                 in[0], out[1], workDir / "server.err");
    ::close(in[0]);
    ::close(out[1]);
    stdinFd_ = in[1];
    auto deadline = std::chrono::steady_clock::now() + kStartGuard;
    std::string line;
    // The server announces lines such as "cddbp 8880" and "http 8080", in either order; other
    // lines are ignored. The server's end of the pipe was closed here above, so its death reads as
    // end of file and does not cost the full guard time.
    while (pid_ > 0 && (cddbpPort_ == 0 || httpPort_ == 0) && ReadLine(out[0], &line, deadline)) {
        std::istringstream words(line);
        std::string kind;
        unsigned port = 0;
        words >> kind >> port;
        if (kind == "cddbp") cddbpPort_ = static_cast<uint16_t>(port);
        if (kind == "http") httpPort_ = static_cast<uint16_t>(port);
    }
    ::close(out[0]);
}

CddbServer::~CddbServer() {
    // The server's input ends before Stop sends the signal.
    if (stdinFd_ >= 0) ::close(stdinFd_);
    Stop(pid_);
}

std::vector<LoggedRequest> CddbServer::Requests() const {
    std::vector<LoggedRequest> out;
    std::ifstream file(log_);
    std::string line;
    while (std::getline(file, line)) {
        LoggedRequest r;
        // A line that does not parse, such as one the server has only half written, is left out.
        // Each call reads the log from the start.
        if (JsonReader(line).Object(&r)) out.push_back(r);
    }
    return out;
}

Tinyproxy::Tinyproxy(const fs::path& workDir, const std::string& extraConfig, uint16_t firstPort) {
    fs::create_directories(workDir);
    log_ = workDir / "tinyproxy.log";
    // The port is one nothing held a moment before tinyproxy binds it;
    // another process may take it in between, and tinyproxy then ends at
    // once: it starts again on another port.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        // Only the first attempt uses the caller's port; later ones, or a firstPort of 0, take one
        // chosen by the kernel.
        uint16_t port = attempt == 0 ? firstPort : 0;
        if (port == 0) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            Check(fd >= 0, "socket");
            sockaddr_in a = Loopback(0);
            Check(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0, "bind");
            port = BoundPort(fd);
            ::close(fd);
        }
        fs::path config = workDir / "tinyproxy.conf";
        std::ofstream(config) << "Port " << port << "\n"
                              << "Listen 127.0.0.1\n"
                              << "Timeout 600\n"
                              << "LogFile \"" << log_.string() << "\"\n"
                              << "LogLevel Info\n"
                              << "MaxClients 20\n"
                              << "Allow 127.0.0.1\n"
                              << extraConfig;
        // With -d tinyproxy stays in the foreground, so pid_ is the process that listens and the
        // one Stop must end.
        pid_ = Spawn({TINYPROXY_PROGRAM, "-d", "-c", config.string()}, -1, -1, workDir / "tinyproxy.err");
        auto deadline = std::chrono::steady_clock::now() + kStartGuard;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            // This call has reaped the process; pid_ is cleared because its number may be given to
            // another process, which Stop would then signal.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            // Another process may answer at the port: only tinyproxy's own
            // listening socket counts.
            if (Listens(pid_, port)) {
                port_ = port;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
}

Tinyproxy::~Tinyproxy() {
    Stop(pid_);
}

std::string Tinyproxy::Log() const {
    std::ifstream file(log_);
    std::stringstream s;
    s << file.rdbuf();
    return s.str();
}

HangingListener::HangingListener() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(listenFd_ >= 0, "socket");
    sockaddr_in a = Loopback(0);
    Check(::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0, "bind");
    // Nothing ever accepts here. With a backlog of 0 Linux still queues one connection, the
    // filler's; with that place taken, a further connect gets no answer and hangs.
    Check(::listen(listenFd_, 0) == 0, "listen");
    port_ = BoundPort(listenFd_);
    fillerFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(fillerFd_ >= 0, "socket");
    sockaddr_in to = Loopback(port_);
    Check(::connect(fillerFd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0, "connect");
    // The queue is full once the listener holds the filler (the kernel
    // reports the accept queue's length in tcpi_unacked).
    auto deadline = std::chrono::steady_clock::now() + kStartGuard;
    for (;;) {
        tcp_info info{};
        socklen_t size = sizeof info;
        Check(::getsockopt(listenFd_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0, "TCP_INFO");
        if (info.tcpi_unacked >= 1 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(1ms);
    }
}

HangingListener::~HangingListener() {
    ::close(fillerFd_);
    ::close(listenFd_);
}

// Every call in the process gives the same port, chosen at the first one.
uint16_t UnusedPort() {
    // Bound but not listening: connections are refused, and no other
    // program takes the port while the socket lives (it never closes).
    static const uint16_t port = [] {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Check(fd >= 0, "socket");
        sockaddr_in a = Loopback(0);
        Check(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0, "bind");
        return BoundPort(fd);
    }();
    return port;
}

// An entry is the file discid in the directory of its category; an existing one is replaced. The
// lines come without line ends, as CR LF is added to each.
void WriteEntry(const fs::path& db, const std::string& category, const std::string& discid,
                const std::vector<std::string>& lines) {
    fs::create_directories(db / category);
    std::ofstream file(db / category / discid, std::ios::binary);
    for (const std::string& line : lines) file << line << "\r\n";
}

}  // namespace cddbpeers
