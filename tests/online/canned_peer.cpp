/*
 * Runs an accept loop on its own thread that reads a request, hands it to the script and writes
 * back the answer, one connection at a time, so a slow client holds up those behind it. The
 * constructor has the socket listening and the port known before the thread starts, so a client
 * may connect as soon as it returns. The script and the recorded requests are shared with the
 * caller's thread under one mutex, and an atomic flag ends the loops.
 */
#include "canned_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace velk::testing {

// Names are compared exactly and stored in lower case, so ask for "content-type", not
// "Content-Type". The first of equal names wins, and an absent header reads like an empty one.
std::string CannedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (k == name) return v;
    return {};
}

CannedPeer::CannedPeer(Script script) : _script(std::move(script)) {
    _listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(_listen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this] {
        while (!_stop) {
            pollfd p{_listen, POLLIN, 0};
            // The wait is kept to 20 ms so that a raised stop flag is noticed even when nobody
            // connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(_listen, nullptr, nullptr);
            if (fd >= 0) serve(fd);
        }
    });
}

CannedPeer::~CannedPeer() {
    _stop = true;
    // The thread still polls the listening socket, so it has to end before the socket is closed.
    _thread.join();
    ::close(_listen);
}

void CannedPeer::set_script(Script script) {
    std::lock_guard lock(_mutex);
    _script = std::move(script);
}

std::vector<CannedRequest> CannedPeer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

// One request per connection (the answer closes it).
void CannedPeer::serve(int fd) {
    std::string data;
    char buf[4096];
    size_t head_end = std::string::npos, need = 0;
    while (!_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
        if (head_end == std::string::npos) {
            head_end = data.find("\r\n\r\n");
            if (head_end == std::string::npos) continue;
            // A head of 40 bytes with "Content-Length: 5" gives 40 + 4 + 5 = 49 bytes to wait for;
            // without that header the request ends at the blank line.
            need = head_end + 4;
            const std::string head = data.substr(0, head_end);
            std::string lower = head;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t cl = lower.find("content-length:");
            if (cl != std::string::npos) need += std::stoul(head.substr(cl + 15));
        }
        if (data.size() >= need) break;
    }
    if (head_end == std::string::npos) {
        ::close(fd);
        return;
    }
    CannedRequest req;
    const std::string head = data.substr(0, head_end);
    size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        const std::string line = head.substr(pos, e - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string k = line.substr(0, colon);
            for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string v = line.substr(colon + 1);
            while (!v.empty() && v.front() == ' ') v.erase(0, 1);
            req.headers.emplace_back(k, v);
        }
        pos = e + 2;
    }
    req.body = data.substr(head_end + 4);
    CannedAnswer ans;
    {
        // The script runs with the mutex held, so it must not call requests() or set_script() on
        // this peer. The request is recorded first, so whoever has the answer also finds it in
        // requests().
        std::lock_guard lock(_mutex);
        _requests.push_back(req);
        ans = _script(req);
    }
    std::string out = "HTTP/1.1 " + std::to_string(ans.status) + " X\r\nContent-Type: application/json\r\n";
    if (!ans.date.empty()) out += "Date: " + ans.date + "\r\n";
    out += "Content-Length: " + std::to_string(ans.body.size()) + "\r\nConnection: close\r\n\r\n" + ans.body;
    size_t sent = 0;
    while (sent < out.size()) {
        const ssize_t n = ::write(fd, out.data() + sent, out.size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace velk::testing
