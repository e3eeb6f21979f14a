#include "fileserver/file_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rand.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fileserver/http_request.h"
#include "platform/text.h"

namespace fileserver {

namespace {

using Clock = std::chrono::steady_clock;

// Work one connection may do before the loop turns to the others: bytes sent and requests answered.
constexpr std::size_t kTurnBytes = 4 * 1024 * 1024;
constexpr int kTurnRequests = 16;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr auto kSweepEvery = std::chrono::milliseconds(100);
// After an answer that ends the connection, what the client still sends is read and dropped for a while, so
// that closing does not reset the connection before the client has read the answer.
constexpr auto kLingerTime = std::chrono::milliseconds(2000);
constexpr std::size_t kLingerBytes = 1024 * 1024;

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The extension of the file name (the last component; trailing separators ignored): the text after its
// last ".", none for names such as ".png" or "..".
std::optional<std::string_view> extension_of(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Parses "host:port"; nothing when it does not have that form.
std::optional<std::pair<std::string, int>> parse_address(std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view port_text = address.substr(colon + 1);
  int port = -1;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535) {
    return std::nullopt;
  }
  return std::make_pair(std::string(address.substr(0, colon)), port);
}

// Replies of keyed calls, handed to one event loop from any thread. It outlives the loop: a reply that
// arrives after the loop ended is dropped.
struct Mailbox {
  Mailbox() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Mailbox() {
    if (wake >= 0) ::close(wake);
  }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  void post(std::uint64_t id, CallReply reply) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!open) return;
    replies.emplace_back(id, std::move(reply));
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof(one));
  }
  std::vector<std::pair<std::uint64_t, CallReply>> take() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof(count));
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(replies, {});
  }
  void close_box() {
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
    replies.clear();
  }

  const int wake;
  std::mutex mutex;
  bool open = true;
  std::vector<std::pair<std::uint64_t, CallReply>> replies;
};

struct Connection {
  int fd = -1;
  // Reading a head; ReceivingBody and Awaiting: a keyed call's body, then its reply; Writing an answer;
  // Lingering after an answer that ends the connection.
  enum class State { Reading, ReceivingBody, Awaiting, Writing, Lingering } state = State::Reading;
  std::string in;             // received bytes not yet answered
  std::size_t searched = 0;   // size of `in` when the end of the head was last looked for
  bool head_started = false;  // a byte of the next head has arrived
  bool peer_closed = false;   // the client will send nothing more
  std::string out;            // the answer's head
  std::size_t out_sent = 0;
  std::vector<std::uint8_t> out_body;  // a call reply's body, sent after the head
  std::size_t out_body_sent = 0;
  Call call;                  // the keyed call being received
  std::size_t body_have = 0;  // bytes of its body received
  std::uint64_t call_id = 0;  // while awaiting its reply
  bool reply_close = false;   // the call's reply ends the connection
  bool reply_http10 = false;
  int file = -1;  // the file that follows the head
  off_t file_offset = 0;
  std::uint64_t file_left = 0;
  bool close_after = false;
  std::size_t dropped = 0;  // bytes read and dropped while lingering
  bool closed = false;      // closed while events of the same wake-up may still name it
  bool readable = true;     // the socket may have bytes to read
  bool writable = true;     // the socket may take bytes
  bool queued = false;      // waits in the list of connections to go on with
  Clock::time_point deadline;
  Clock::time_point last_activity;

  ~Connection() {
    if (file >= 0) ::close(file);
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string file_path_of_target(std::string_view target) {
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
  std::string decoded = platform::percent_decode(target);
  if (!platform::is_valid_utf8(decoded)) return std::string(target);
  return decoded;
}

std::optional<std::string> served_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kKinds{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"mp4", "application/octet-stream"},
      {"webm", "application/octet-stream"},
      {"mov", "application/octet-stream"},
      {"m4v", "application/octet-stream"},
      {"mkv", "application/octet-stream"},
      {"avi", "application/octet-stream"},
      {"mp3", "application/octet-stream"},
      {"wav", "application/octet-stream"},
      {"aac", "application/octet-stream"},
      {"ogg", "application/octet-stream"},
      {"m4a", "application/octet-stream"},
      {"flac", "application/octet-stream"},
      {"opus", "application/octet-stream"},
  }};
  const auto ext = extension_of(path);
  if (!ext) return std::nullopt;
  const std::string lower = lower_ascii(*ext);
  for (const auto& [kind, type] : kKinds) {
    if (kind == lower) return std::string(type);
  }
  return std::nullopt;
}

namespace {

// What the event loops share: set by bind, read-only while they run, but for the stop flag.
struct ServerState {
  ServerState(std::string origin, Limits l) : interface_origin(std::move(origin)), limits(l) {
    if (limits.event_loops == 0) limits.event_loops = 1;
    if (limits.max_connections < limits.event_loops) limits.max_connections = limits.event_loops;
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  ~ServerState() {
    if (listener >= 0) ::close(listener);
    if (wake >= 0) ::close(wake);
  }
  ServerState(const ServerState&) = delete;
  ServerState& operator=(const ServerState&) = delete;

  std::string interface_origin;
  Limits limits;
  std::string call_key;  // empty: keyed calls are not taken
  std::size_t max_call_body_bytes = 0;
  CallHandler call_handler;
  int listener = -1;
  int wake = -1;  // readable once stop was called
  std::uint16_t port = 0;
  std::atomic<bool> stopped{false};
};

}  // namespace

struct FileServer::Impl : ServerState {
  using ServerState::ServerState;
};

namespace {

// One event loop: its own epoll set over the shared listener, the stop signal and the connections it took.
// Connections are watched edge-triggered for reading and writing at once; a connection remembers whether
// its socket may have more to read or room to write until a call says otherwise.
class EventLoop {
 public:
  EventLoop(const ServerState& server, std::size_t max_connections)
      : server_(server), max_connections_(max_connections) {
    settings_.interface_origin = server.interface_origin;
    settings_.port = server.port;
    settings_.keep_alive_seconds =
        static_cast<int>(std::max<long long>(1, server.limits.idle_timeout.count() / 1000));
    rules_.key = server.call_key;
    rules_.max_body_bytes = server.max_call_body_bytes;
  }

  void run() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (epoll_ < 0) return;
    // Every loop waits on the listener; EPOLLEXCLUSIVE wakes one of them per new connection.
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.ptr = &listener_tag_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, server_.listener, &ev);
    ev.events = EPOLLIN;
    ev.data.ptr = &wake_tag_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, server_.wake, &ev);
    ev.events = EPOLLIN;
    ev.data.ptr = &mailbox_tag_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, mailbox_->wake, &ev);

    std::array<epoll_event, 64> events{};
    auto next_sweep = Clock::now() + kSweepEvery;
    while (!server_.stopped.load()) {
      const int wait_ms = ready_.empty() ? static_cast<int>(kSweepEvery.count()) : 0;
      const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), wait_ms);
      if (n < 0 && errno != EINTR) break;
      now_ = Clock::now();
      for (int i = 0; i < n; ++i) {
        void* tag = events[i].data.ptr;
        if (tag == &listener_tag_) {
          accept_all();
        } else if (tag == &mailbox_tag_) {
          deliver_replies();
        } else if (tag != &wake_tag_) {
          auto& c = *static_cast<Connection*>(tag);
          if (!c.closed) on_event(c, events[i].events);
        }
      }
      // Connections whose turn ended with work left.
      std::vector<Connection*> turn;
      turn.swap(ready_);
      for (Connection* c : turn) {
        c->queued = false;
        if (!c->closed) drive(*c);
      }
      closed_.clear();
      if (now_ >= next_sweep) {
        sweep();
        next_sweep = now_ + kSweepEvery;
      }
    }
    mailbox_->close_box();
    awaiting_.clear();
    connections_.clear();
    closed_.clear();
    ::close(epoll_);
    if (spare_ >= 0) ::close(spare_);
  }

 private:
  void accept_all() {
    for (;;) {
      int fd = ::accept4(server_.listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && out_of_descriptors()) continue;
        return;  // EAGAIN: another loop took it, or nothing is waiting
      }
      if (connections_.size() >= max_connections_) evict_least_active();
      int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
      auto c = std::make_unique<Connection>();
      c->fd = fd;
      c->last_activity = now_;
      c->deadline = now_ + server_.limits.idle_timeout;
      epoll_event ev{};
      ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
      ev.data.ptr = c.get();
      if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) continue;  // `c` closes it
      connections_.emplace(fd, std::move(c));
    }
  }

  // Without a free descriptor the waiting connection cannot be taken and would wake the loop again and
  // again: close the least active connection of this loop, or else take the waiting one with the spare
  // descriptor and close it at once. True when accepting may be tried again.
  bool out_of_descriptors() {
    if (!connections_.empty()) {
      evict_least_active();
      return true;
    }
    if (spare_ < 0) return false;
    ::close(spare_);
    const int fd = ::accept4(server_.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0;
  }

  void evict_least_active() {
    Connection* oldest = nullptr;
    // A connection that waits for its call's reply is left alone: only the key's holder makes one, and
    // closing it would lose the reply of a command that runs on.
    for (const auto& [fd, c] : connections_) {
      if (c->state == Connection::State::Awaiting) continue;
      if (oldest == nullptr || c->last_activity < oldest->last_activity) oldest = c.get();
    }
    if (oldest != nullptr) close_connection(*oldest);
  }

  void sweep() {
    std::vector<Connection*> expired;
    for (const auto& [fd, c] : connections_)
      if (c->state != Connection::State::Awaiting && now_ >= c->deadline) expired.push_back(c.get());
    for (Connection* c : expired) close_connection(*c);
  }

  // Closes the socket at once; the record lives on until the events of this wake-up have been handled.
  void close_connection(Connection& c) {
    auto it = connections_.find(c.fd);
    if (it == connections_.end()) return;
    if (c.state == Connection::State::Awaiting) awaiting_.erase(c.call_id);
    c.closed = true;
    ::close(c.fd);
    c.fd = -1;
    closed_.push_back(std::move(it->second));
    connections_.erase(it);
  }

  void on_event(Connection& c, std::uint32_t events) {
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.readable = true;
    if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) c.writable = true;
    if (!c.queued) drive(c);
  }

  void queue(Connection& c) {
    if (c.queued) return;
    c.queued = true;
    ready_.push_back(&c);
  }

  // Reads what has arrived, up to one byte past the longest head. False when the connection was closed.
  bool receive(Connection& c) {
    char chunk[kReadChunk];
    while (c.in.size() <= server_.limits.max_head_bytes) {
      const ssize_t n = ::recv(c.fd, chunk, sizeof(chunk), 0);
      if (n > 0) {
        c.in.append(chunk, static_cast<std::size_t>(n));
        c.last_activity = now_;
        if (!c.head_started) {
          c.head_started = true;
          c.deadline = now_ + server_.limits.header_timeout;
        }
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      c.readable = false;
      if (n == 0) {
        c.peer_closed = true;
        return true;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      close_connection(c);
      return false;
    }
    return true;
  }

  // After an answer that ends the connection, reads and drops what the client still sends until it closes.
  void linger(Connection& c) {
    char chunk[kReadChunk];
    for (;;) {
      const ssize_t n = ::recv(c.fd, chunk, sizeof(chunk), 0);
      if (n > 0) {
        c.dropped += static_cast<std::size_t>(n);
        if (c.dropped > kLingerBytes) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        c.readable = false;
        return;
      }
      break;
    }
    close_connection(c);
  }

  // Reads, answers and sends until the connection has to wait for its client, or until its turn is used up
  // (it then goes on after the other connections have had theirs).
  void drive(Connection& c) {
    std::size_t sent = 0;
    int answered = 0;
    for (;;) {
      switch (c.state) {
        case Connection::State::Lingering:
          if (c.readable) linger(c);
          return;
        case Connection::State::Awaiting:
          return;
        case Connection::State::ReceivingBody:
          if (c.body_have == c.call.body.size()) {
            hand_over_call(c);
            return;
          }
          if (sent >= kTurnBytes) {
            queue(c);
            return;
          }
          if (c.peer_closed) {
            close_connection(c);
            return;
          }
          if (!c.readable) return;
          if (!receive_body(c, sent)) return;
          continue;
        case Connection::State::Writing:
          switch (send_some(c, sent)) {
            case Progress::Closed:
            case Progress::Blocked:
              return;
            case Progress::Yield:
              queue(c);
              return;
            case Progress::Done:
              break;
          }
          if (c.peer_closed) {
            close_connection(c);
            return;
          }
          if (c.close_after) {
            ::shutdown(c.fd, SHUT_WR);
            c.state = Connection::State::Lingering;
            c.in.clear();
            c.deadline = now_ + kLingerTime;
            continue;
          }
          c.state = Connection::State::Reading;
          c.searched = 0;
          c.head_started = !c.in.empty();
          c.deadline = now_ + (c.head_started ? server_.limits.header_timeout : server_.limits.idle_timeout);
          continue;
        case Connection::State::Reading:
          if (sent >= kTurnBytes || answered >= kTurnRequests) {
            queue(c);
            return;
          }
          if (start_answer(c)) {
            ++answered;
            continue;
          }
          if (c.peer_closed) {
            close_connection(c);
            return;
          }
          if (!c.readable) return;
          if (!receive(c)) return;
          continue;
      }
    }
  }

  // Takes the next request out of the received bytes and starts its answer; false while no whole head is
  // there.
  bool start_answer(Connection& c) {
    const std::size_t max_head = server_.limits.max_head_bytes;
    if (c.in.size() <= max_head) {
      if (c.in.empty()) return false;
      const std::size_t end = find_head_end(c.in, c.searched);
      c.searched = c.in.size();
      if (end == std::string::npos) return false;
    }
    RequestHead head;
    Answer answer;
    switch (parse_request_head(c.in, max_head, head)) {
      case HeadStatus::Incomplete:
        return false;
      case HeadStatus::Complete:
        switch (judge_call(head, settings_, rules_)) {
          case CallVerdict::Call:
            return begin_call(c, head);
          case CallVerdict::Preflight:
            answer = preflight_answer(head, settings_);
            break;
          case CallVerdict::Refused:
            answer = refusal(settings_);
            break;
          case CallVerdict::NotACall:
            answer = head.has_body ? refusal(settings_) : answer_request(head, settings_);
            break;
        }
        c.in.erase(0, head.length);
        break;
      case HeadStatus::Malformed:
      case HeadStatus::TooLarge:
        answer = refusal(settings_);
        c.in.clear();
        break;
    }
    c.state = Connection::State::Writing;
    c.out = std::move(answer.head);
    c.out_sent = 0;
    c.file = answer.file;
    c.file_offset = 0;
    c.file_left = answer.file_size;
    c.close_after = answer.close;
    c.deadline = now_ + server_.limits.write_timeout;
    return true;
  }

  // Starts taking a keyed call's body: what arrived with the head first, then straight from the socket.
  bool begin_call(Connection& c, const RequestHead& head) {
    c.call = Call{std::string(*head.call_command),
                  std::string(head.content_type.value_or("")),
                  std::string(head.call_args.value_or("")),
                  std::string(head.call_bytes_at.value_or("")),
                  {}};
    c.reply_close = head.close;
    c.reply_http10 = head.minor_version == 0;
    const auto length = static_cast<std::size_t>(head.content_length);  // within the body limit
    c.in.erase(0, head.length);
    try {
      c.call.body.resize(length);
    } catch (const std::bad_alloc&) {
      close_connection(c);
      return true;
    }
    const std::size_t take = std::min(c.in.size(), length);
    if (take > 0) std::memcpy(c.call.body.data(), c.in.data(), take);
    c.in.erase(0, take);
    c.body_have = take;
    c.state = Connection::State::ReceivingBody;
    c.deadline = now_ + server_.limits.header_timeout;
    return true;
  }

  // Reads more of the body. False when the connection was closed.
  bool receive_body(Connection& c, std::size_t& turn) {
    while (c.body_have < c.call.body.size() && turn < kTurnBytes) {
      const std::size_t want = std::min(c.call.body.size() - c.body_have, kTurnBytes - turn);
      const ssize_t n = ::recv(c.fd, c.call.body.data() + c.body_have, want, 0);
      if (n > 0) {
        c.body_have += static_cast<std::size_t>(n);
        turn += static_cast<std::size_t>(n);
        c.last_activity = now_;
        c.deadline = now_ + server_.limits.header_timeout;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      c.readable = false;
      if (n == 0) {
        c.peer_closed = true;
        return true;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      close_connection(c);
      return false;
    }
    return true;
  }

  // The whole body is in: the handler takes the call, and the connection waits for its reply.
  void hand_over_call(Connection& c) {
    c.state = Connection::State::Awaiting;
    c.deadline = Clock::time_point::max();
    c.call_id = next_call_id_++;
    awaiting_[c.call_id] = &c;
    std::shared_ptr<Mailbox> mailbox = mailbox_;
    const std::uint64_t id = c.call_id;
    try {
      server_.call_handler(std::move(c.call),
                           [mailbox, id](CallReply reply) { mailbox->post(id, std::move(reply)); });
    } catch (const std::exception&) {
      close_connection(c);
    }
    c.call = Call{};
  }

  void deliver_replies() {
    for (auto& [id, reply] : mailbox_->take()) {
      const auto it = awaiting_.find(id);
      if (it == awaiting_.end()) continue;  // its connection was closed
      Connection& c = *it->second;
      awaiting_.erase(it);
      RequestHead head;
      head.close = c.reply_close;
      head.minor_version = c.reply_http10 ? 0 : 1;
      Answer answer = call_reply_head(head, settings_, reply.status, reply.content_type, reply.body.size());
      c.state = Connection::State::Writing;
      c.out = std::move(answer.head);
      c.out_sent = 0;
      c.out_body = std::move(reply.body);
      c.out_body_sent = 0;
      c.close_after = answer.close;
      c.last_activity = now_;
      c.deadline = now_ + server_.limits.write_timeout;
      if (!c.queued) drive(c);
    }
  }

  enum class Progress { Done, Blocked, Yield, Closed };

  Progress send_some(Connection& c, std::size_t& sent) {
    if (!c.writable) return Progress::Blocked;
    while (c.out_sent < c.out.size()) {
      const int more = c.file_left > 0 || c.out_body_sent < c.out_body.size() ? MSG_MORE : 0;
      const ssize_t n =
          ::send(c.fd, c.out.data() + c.out_sent, c.out.size() - c.out_sent, MSG_NOSIGNAL | more);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          c.writable = false;
          return Progress::Blocked;
        }
        close_connection(c);
        return Progress::Closed;
      }
      c.out_sent += static_cast<std::size_t>(n);
      progress(c, static_cast<std::size_t>(n), sent);
    }
    while (c.out_body_sent < c.out_body.size()) {
      if (sent >= kTurnBytes) return Progress::Yield;
      const std::size_t chunk = std::min(c.out_body.size() - c.out_body_sent, kTurnBytes);
      const ssize_t n = ::send(c.fd, c.out_body.data() + c.out_body_sent, chunk, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          c.writable = false;
          return Progress::Blocked;
        }
        close_connection(c);
        return Progress::Closed;
      }
      c.out_body_sent += static_cast<std::size_t>(n);
      progress(c, static_cast<std::size_t>(n), sent);
    }
    if (!c.out_body.empty()) std::vector<std::uint8_t>().swap(c.out_body);
    while (c.file_left > 0) {
      if (sent >= kTurnBytes) return Progress::Yield;
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(c.file_left, kTurnBytes));
      const ssize_t n = ::sendfile(c.fd, c.file, &c.file_offset, chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          c.writable = false;
          return Progress::Blocked;
        }
        close_connection(c);
        return Progress::Closed;
      }
      if (n == 0) {  // the file became shorter than its announced length: the answer cannot be completed
        close_connection(c);
        return Progress::Closed;
      }
      c.file_left -= static_cast<std::uint64_t>(n);
      progress(c, static_cast<std::size_t>(n), sent);
    }
    if (c.file >= 0) {
      ::close(c.file);
      c.file = -1;
    }
    c.out.clear();
    return Progress::Done;
  }

  void progress(Connection& c, std::size_t bytes, std::size_t& sent) {
    sent += bytes;
    c.last_activity = now_;
    c.deadline = now_ + server_.limits.write_timeout;
  }

  const ServerState& server_;
  const std::size_t max_connections_;
  AnswerSettings settings_;
  CallRules rules_;
  std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
  std::unordered_map<std::uint64_t, Connection*> awaiting_;  // connections waiting for their reply
  std::uint64_t next_call_id_ = 1;
  char mailbox_tag_ = 0;
  int epoll_ = -1;
  int spare_ = -1;  // a descriptor to give up when there is no other
  char listener_tag_ = 0;
  char wake_tag_ = 0;
  Clock::time_point now_ = Clock::now();
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::vector<std::unique_ptr<Connection>> closed_;
  std::vector<Connection*> ready_;
};

}  // namespace

FileServer::FileServer(std::string interface_origin, Limits limits)
    : impl_(std::make_unique<Impl>(std::move(interface_origin), limits)) {}

FileServer::~FileServer() { stop(); }

bool FileServer::bind(std::string_view address) {
  if (impl_->port != 0) return false;
  const auto parsed = parse_address(address);
  if (!parsed) return false;
  const auto& [host, port] = *parsed;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // SO_REUSEADDR only (a restart finds its port again); no SO_REUSEPORT, so nobody shares the port.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return false;
  sockaddr_storage bound{};
  socklen_t len = sizeof(bound);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
    ::close(fd);
    return false;
  }
  const std::uint16_t bound_port = bound.ss_family == AF_INET6
                                       ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  impl_->listener = fd;
  impl_->port = bound_port;
  return true;
}

std::uint16_t FileServer::port() const { return impl_->port; }

void FileServer::take_calls(std::string key, std::size_t max_body_bytes, CallHandler handler) {
  if (key.empty() || !handler) return;
  impl_->call_key = std::move(key);
  impl_->max_call_body_bytes = max_body_bytes;
  impl_->call_handler = std::move(handler);
}

std::string new_call_key() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the call key");
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key.push_back(hex[b >> 4]);
    key.push_back(hex[b & 15]);
  }
  return key;
}

void FileServer::stop() {
  impl_->stopped.store(true);
  if (impl_->wake >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(impl_->wake, &one, sizeof(one));
  }
}

void run_file_server(FileServer& server) {
  FileServer::Impl& impl = *server.impl_;
  if (impl.stopped.load() || impl.listener < 0 || impl.wake < 0) return;
  const unsigned loops = impl.limits.event_loops;
  const std::size_t per_loop = std::max<std::size_t>(1, impl.limits.max_connections / loops);
  std::vector<std::unique_ptr<EventLoop>> event_loops;
  for (unsigned i = 0; i < loops; ++i) event_loops.push_back(std::make_unique<EventLoop>(impl, per_loop));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < loops; ++i) threads.emplace_back([&loop = *event_loops[i]] { loop.run(); });
  event_loops[0]->run();
  for (auto& t : threads) t.join();
  ::close(impl.listener);
  impl.listener = -1;
}

}  // namespace fileserver
