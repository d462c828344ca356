#include "qz_terminal_core/pty_event_loop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "util/log.h"

namespace qz_terminal_core {

namespace {
constexpr size_t kReadChunk = 64 * 1024;
// Parsed per wake-up before the loop looks at its messages again.
constexpr size_t kMaxReadPerTurn = 1024 * 1024;
// Unwritten input above which replies to the program's queries are dropped.
constexpr size_t kMaxPendingForReplies = 64 * 1024;
}  // namespace

struct LoopChannel {
  std::mutex mutex;
  std::deque<LoopMessage> messages;
  bool ended = false;
  int wake_fd = -1;

  ~LoopChannel() {
    if (wake_fd >= 0) ::close(wake_fd);
  }
  void wake() const {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof(one));
  }
};

bool Notifier::send(LoopMessage message) const {
  if (!channel_) return false;  // moved from
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->ended) return false;
    channel_->messages.push_back(std::move(message));
  }
  channel_->wake();
  return true;
}

namespace {

class Loop {
 public:
  Loop(std::shared_ptr<SharedTerm> term, TerminalEventSender events, std::unique_ptr<Pty> pty,
       std::shared_ptr<LoopChannel> channel)
      : term_(std::move(term)), events_(std::move(events)), pty_(std::move(pty)), channel_(std::move(channel)) {}

  void run() {
    pthread_setname_np(pthread_self(), "PTY reader");
    buffer_.resize(kReadChunk);
    bool running = true;
    while (running) {
      bool paused = events_.over_high_water();
      short master_events = static_cast<short>((paused ? 0 : POLLIN) | (pending_write_.empty() ? 0 : POLLOUT));
      // A closed or paused master is left out: it would report hang-ups
      // over and over.
      int master_fd = master_open_ && master_events != 0 ? pty_->master() : -1;
      pollfd fds[3] = {
          {master_fd, master_events, 0},
          {channel_->wake_fd, POLLIN, 0},
          {pty_->child_event_fd(), POLLIN, 0},
      };
      int rc = ::poll(fds, 3, -1);
      if (rc < 0) {
        if (errno == EINTR) continue;
        QZ_ERROR("poll on the pseudo-terminal failed: {}", std::strerror(errno));
        break;
      }
      if (fds[1].revents & POLLIN) running = take_messages();
      if (!running) break;
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_output(kMaxReadPerTurn);
      if (fds[0].revents & POLLOUT) write_input();
      if (fds[2].revents & (POLLIN | POLLHUP)) {
        if (auto status = pty_->next_child_event()) {
          events_.send(term::event::ChildExit{*status});
          // The child's last words are still in the buffer.
          read_output(SIZE_MAX);
          events_.send(term::event::Exit{});
          events_.send(term::event::Wakeup{});
          break;
        }
      }
    }
    {
      std::lock_guard lock(channel_->mutex);
      channel_->ended = true;
      channel_->messages.clear();
    }
    events_.set_on_drained(nullptr);
    pty_.reset();
  }

 private:
  // Returns false on shut-down.
  bool take_messages() {
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(channel_->wake_fd, &count, sizeof(count));
    std::deque<LoopMessage> messages;
    {
      std::lock_guard lock(channel_->mutex);
      messages.swap(channel_->messages);
    }
    for (auto& m : messages) {
      switch (m.kind) {
        case LoopMessage::Kind::Input:
          pending_write_ += m.bytes;
          break;
        case LoopMessage::Kind::Reply:
          if (pending_write_.size() < kMaxPendingForReplies) pending_write_ += m.bytes;
          break;
        case LoopMessage::Kind::Resize:
          pty_->on_resize(m.size);
          break;
        case LoopMessage::Kind::Shutdown:
          return false;
      }
    }
    if (!pending_write_.empty()) write_input();
    return true;
  }

  void read_output(size_t budget) {
    size_t total = 0;
    while (master_open_ && total < budget && !(budget != SIZE_MAX && events_.over_high_water())) {
      ssize_t n = ::read(pty_->master(), buffer_.data(), buffer_.size());
      if (n > 0) {
        {
          std::lock_guard lock(term_->mutex);
          term_->term.advance(std::string_view(buffer_.data(), static_cast<size_t>(n)));
        }
        events_.send(term::event::Wakeup{});
        total += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // EIO: every slave descriptor is closed; the exit follows on the
      // child-event socket.
      master_open_ = false;
    }
  }

  void write_input() {
    while (master_open_ && !pending_write_.empty()) {
      ssize_t n = ::write(pty_->master(), pending_write_.data(), pending_write_.size());
      if (n > 0) {
        pending_write_.erase(0, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      pending_write_.clear();
      return;
    }
  }

  std::shared_ptr<SharedTerm> term_;
  TerminalEventSender events_;
  std::unique_ptr<Pty> pty_;
  std::shared_ptr<LoopChannel> channel_;
  std::vector<char> buffer_;
  std::string pending_write_;
  bool master_open_ = true;
};

}  // namespace

util::Result<PtyEventLoop> PtyEventLoop::start(std::shared_ptr<SharedTerm> term, TerminalEventSender events,
                                               std::unique_ptr<Pty> pty) {
  auto channel = std::make_shared<LoopChannel>();
  channel->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (channel->wake_fd < 0) return util::fail(util::Error::from_errno("eventfd", errno));
  // A reader paused for back-pressure resumes when the UI has drained.
  events.set_on_drained([weak = std::weak_ptr<LoopChannel>(channel)] {
    if (auto c = weak.lock()) c->wake();
  });
  auto loop = std::make_shared<Loop>(std::move(term), events, std::move(pty), channel);
  PtyEventLoop result{Notifier(channel), {}};
  try {
    result.thread = std::thread([loop] { loop->run(); });
  } catch (const std::system_error& e) {
    return util::fail("failed to start the PTY reader: {}", e.what());
  }
  return result;
}

}  // namespace qz_terminal_core
