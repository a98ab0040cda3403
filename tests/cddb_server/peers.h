// The far side of the CDDB tests: the project's CDDB test server
// (cddb_server.py, cddbp and HTTP on 127.0.0.1), Debian's tinyproxy between
// client and server, and a listener whose connects never complete. Each is
// a real process or socket of the host, started for one test and ended
// (by its own process id) when the object goes.
//
// Host socket code lives in peers.cpp alone: the tests use the OS/2 calls,
// whose names the host's socket headers would clash with.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cddbpeers {

// One request the server received, as its log has it.
struct LoggedRequest {
    std::string via;     // "cddbp" or "http"
    std::string line;    // cddbp: the command line
    std::string target;  // http: the request target
    std::string version;
    std::string cmd;  // http: the decoded parameters
    std::string hello;
    std::string proto;
    std::map<std::string, std::string> headers;
};

// The CDDB test server over a database directory (<db>/<category>/<discid>)
// with a configuration (JSON, see cddb_server.py).
class CddbServer {
  public:
    CddbServer(const std::filesystem::path& workDir, const std::filesystem::path& db,
               const std::string& configJson = "{}");
    ~CddbServer();
    CddbServer(const CddbServer&) = delete;
    CddbServer& operator=(const CddbServer&) = delete;

    bool Running() const { return cddbpPort_ != 0 && httpPort_ != 0; }
    uint16_t CddbpPort() const { return cddbpPort_; }
    uint16_t HttpPort() const { return httpPort_; }
    std::vector<LoggedRequest> Requests() const;

  private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    uint16_t cddbpPort_ = 0;
    uint16_t httpPort_ = 0;
    std::filesystem::path log_;
};

// tinyproxy on a free loopback port, allowing 127.0.0.1 only; extraConfig
// holds further lines of its configuration ("BasicAuth user password\n").
class Tinyproxy {
  public:
    // Listens on a free loopback port (firstPort, when set, is tried first),
    // on another one when that was taken before tinyproxy could bind it.
    explicit Tinyproxy(const std::filesystem::path& workDir, const std::string& extraConfig = "",
                       uint16_t firstPort = 0);
    ~Tinyproxy();
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    bool Running() const { return port_ != 0; }
    uint16_t Port() const { return port_; }
    // What tinyproxy logged (its connections and the requests it forwarded).
    std::string Log() const;

  private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::filesystem::path log_;
};

// A loopback port whose accept queue is full: a connect to it waits
// unanswered until it is cancelled.
class HangingListener {
  public:
    HangingListener();
    ~HangingListener();
    HangingListener(const HangingListener&) = delete;
    HangingListener& operator=(const HangingListener&) = delete;
    uint16_t Port() const { return port_; }

  private:
    int listenFd_ = -1;
    int fillerFd_ = -1;
    uint16_t port_ = 0;
};

// A loopback port where nothing listens.
uint16_t UnusedPort();

// Writes an entry file of the database: lines joined with CR LF.
void WriteEntry(const std::filesystem::path& db, const std::string& category, const std::string& discid,
                const std::vector<std::string>& lines);

}  // namespace cddbpeers
