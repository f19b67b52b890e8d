#pragma once
// A small HTTP server inside the test program, on a free 127.0.0.1 port, for
// the cases the shared servers cannot give: a body that depends on the
// request number, a line that drips or stalls, a server that goes away and
// comes back on the same port.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace transfer_testing {

struct Reply {
  int status = 200;
  std::string body;
  // The Content-Length sent; the body's size unless set.
  std::optional<uint64_t> announced;
  // Sent in pieces of `pieceSize` bytes, `pieceDelayMs` apart (0: at once).
  size_t pieceSize = 0;
  DWORD pieceDelayMs = 0;
  // After the body, keep the connection open without sending anything until
  // the server stops.
  bool stallAfterBody = false;
  // Close the connection at once, without any reply.
  bool hangUp = false;
  // Further header lines, each ending in "\r\n" ("Content-Range: ...").
  std::string headers;
};

// Called for each request with its path and its number (from 1).
using Handler = std::function<Reply(const std::string& path, int number)>;
// The same with the request's text up to its blank line, headers included.
using RequestHandler =
    std::function<Reply(const std::string& path, const std::string& request, int number)>;

class LoopbackServer {
 public:
  explicit LoopbackServer(Handler handler)
      : LoopbackServer(RequestHandler(
            [handler](const std::string& path, const std::string&, int number) {
              return handler(path, number);
            })) {}
  explicit LoopbackServer(RequestHandler handler) : handler_(std::move(handler)) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    Start();
  }
  ~LoopbackServer() {
    Stop();
    ::WSACleanup();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }
  std::vector<std::string> Paths() const {
    std::lock_guard<std::mutex> guard(lock_);
    return paths_;
  }

  // After this many connections the server stops listening: later ones are
  // refused, as when a server goes away in the middle of a run.
  void RefuseAfter(int connections) { refuseAfter_ = connections; }

  // Listens (again on the same port after a Stop). False when it cannot.
  bool Start() {
    if (acceptor_.joinable()) return true;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(static_cast<u_short>(port_));
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 16) != 0) {
      ::closesocket(s);
      return false;
    }
    int size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ::ntohs(address.sin_port);
    listener_ = s;
    listenerClosed_ = false;
    stopping_ = false;
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
  }

  // Refuses connections from now on and ends every open one.
  void Stop() {
    if (!acceptor_.joinable()) return;
    stopping_ = true;
    if (!listenerClosed_.exchange(true)) ::closesocket(listener_);
    acceptor_.join();
    listener_ = INVALID_SOCKET;
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> guard(lock_);
      connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
  }

 private:
  void AcceptLoop() {
    for (int accepted = 0;;) {
      SOCKET client = ::accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;  // closed by Stop
      {
        std::lock_guard<std::mutex> guard(lock_);
        connections_.emplace_back([this, client] { Serve(client); });
      }
      if (++accepted == refuseAfter_) {
        if (!listenerClosed_.exchange(true)) ::closesocket(listener_);
        return;
      }
    }
  }

  bool SendAll(SOCKET s, const char* data, size_t size) {
    while (size > 0) {
      if (stopping_) return false;
      int n = ::send(s, data, static_cast<int>(size), 0);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void Serve(SOCKET s) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = ::recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    int number;
    {
      std::lock_guard<std::mutex> guard(lock_);
      paths_.push_back(path);
      number = ++requests_;
    }
    Reply reply = handler_(path, request.substr(0, request.find("\r\n\r\n")), number);
    if (reply.hangUp) {
      ::closesocket(s);
      return;
    }
    uint64_t length = reply.announced ? *reply.announced : reply.body.size();
    std::string head = "HTTP/1.0 " + std::to_string(reply.status) +
                       (reply.status == 200   ? " OK"
                        : reply.status == 206 ? " Partial Content"
                                              : " Error") +
                       "\r\nConnection: close\r\nContent-Length: " + std::to_string(length) +
                       "\r\n" + reply.headers + "\r\n";
    bool ok = SendAll(s, head.data(), head.size());
    size_t piece = reply.pieceSize ? reply.pieceSize : reply.body.size();
    for (size_t at = 0; ok && at < reply.body.size(); at += piece) {
      size_t n = reply.body.size() - at < piece ? reply.body.size() - at : piece;
      ok = SendAll(s, reply.body.data() + at, n);
      if (reply.pieceDelayMs) Pause(reply.pieceDelayMs);
    }
    if (ok && reply.stallAfterBody)
      while (!stopping_) ::Sleep(20);
    ::shutdown(s, SD_BOTH);
    ::closesocket(s);
  }

  void Pause(DWORD ms) {
    for (DWORD waited = 0; waited < ms && !stopping_; waited += 10) ::Sleep(10);
  }

  RequestHandler handler_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listenerClosed_{false};
  std::atomic<int> refuseAfter_{-1};
  std::thread acceptor_;
  mutable std::mutex lock_;
  std::vector<std::thread> connections_;
  std::vector<std::string> paths_;
  int requests_ = 0;
};

}  // namespace transfer_testing
