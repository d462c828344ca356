#include "platform/linux/x11_clipboard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include "util/log.h"

namespace duve::linux_platform {
namespace {

// The clipboard as another program offers it, seen through the type names of
// duve/clipboard.h: text may come under any of its X11 names.
class OwnerReader final : public ClipboardReader {
 public:
  OwnerReader(X11Selection& selection, std::vector<xcb_atom_t> targets)
      : selection_(selection), targets_(std::move(targets)) {}

  bool has_type(std::string_view type) override { return !offered_names(type).empty(); }

  std::optional<std::string> data(std::string_view type) override {
    for (std::string_view name : offered_names(type)) {
      std::optional<std::string> data = selection_.fetch(selection_.atom(name));
      if (!data) continue;
      return name == "STRING" ? latin1_to_utf8(*data) : std::move(*data);
    }
    return std::nullopt;
  }

 private:
  // The X11 names of a type that the owner offers, most faithful first.
  std::vector<std::string_view> offered_names(std::string_view type) {
    std::vector<std::string_view> names;
    auto offered = [&](std::string_view name) {
      return std::find(targets_.begin(), targets_.end(), selection_.atom(name)) != targets_.end();
    };
    std::vector<std::string_view> candidates{type};
    if (type == kClipboardTextType) candidates = {type, "text/plain;charset=utf-8", "STRING"};
    if (type == image_format_clipboard_type(ImageFormat::Ico)) candidates = {type, "image/vnd.microsoft.icon"};
    for (std::string_view name : candidates) {
      if (offered(name)) names.push_back(name);
    }
    return names;
  }

  X11Selection& selection_;
  std::vector<xcb_atom_t> targets_;
};

// Runs `use(reader)` over the contents this program holds, or else over what
// the current owner offers; none when there is no owner or it does not answer.
template <class F>
auto read_with(X11Selection& selection, F&& use) -> std::optional<std::invoke_result_t<F&, ClipboardReader&>> {
  // A program that took the clipboard a moment ago must be noticed first.
  selection.process_events();
  if (const ClipboardContents* own = selection.owned_contents()) {
    ContentsReader reader(*own);
    return use(reader);
  }
  std::optional<std::vector<xcb_atom_t>> targets = selection.fetch_targets();
  if (!targets) return std::nullopt;
  OwnerReader reader(selection, std::move(*targets));
  return use(reader);
}

}  // namespace

util::Result<std::unique_ptr<X11Clipboard>> X11Clipboard::connect(const std::string& display,
                                                                  X11ClipboardOptions options) {
  auto selection = QZ_TRY(X11Selection::open(display, options));
  std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard(std::move(selection)));
  if (clipboard->wake_fd_ < 0)
    return util::fail(util::Error::from_errno("failed to create the clipboard thread's wake-up", errno));
  clipboard->thread_ = std::thread([raw = clipboard.get()] { raw->run(); });
  return clipboard;
}

X11Clipboard::X11Clipboard(std::unique_ptr<X11Selection> selection)
    : selection_(std::move(selection)), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11Clipboard::~X11Clipboard() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void X11Clipboard::wake() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void X11Clipboard::run() {
  bool reported_broken = false;
  for (;;) {
    std::deque<std::move_only_function<void(X11Selection&)>> jobs;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      jobs.swap(jobs_);
    }
    selection_->process_events();
    for (auto& job : jobs) job(*selection_);
    std::optional<X11Selection::Clock::duration> next_expiry = selection_->expire_transfers();
    selection_->flush();
    if (selection_->broken() && !reported_broken) {
      QZ_ERROR("the clipboard's connection to the X display broke");
      reported_broken = true;
    }

    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {selection_->file_descriptor(), POLLIN, 0}};
    int timeout = -1;
    if (next_expiry) timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next_expiry).count());
    // A broken connection stays readable; only jobs and stopping matter then.
    ::poll(fds, selection_->broken() ? 1 : 2, timeout);
    uint64_t count;
    [[maybe_unused]] ssize_t drained = ::read(wake_fd_, &count, sizeof count);
  }
}

template <class R>
R X11Clipboard::on_thread(std::move_only_function<R(X11Selection&)> job) {
  std::promise<R> promise;
  std::future<R> result = promise.get_future();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back([&job, &promise](X11Selection& selection) {
      if constexpr (std::is_void_v<R>) {
        job(selection);
        promise.set_value();
      } else {
        promise.set_value(job(selection));
      }
    });
  }
  wake();
  return result.get();
}

util::Result<void> X11Clipboard::write(ClipboardItem item) {
  std::optional<ClipboardContents> contents = clipboard_contents_for(std::move(item));
  if (!contents) return {};
  return on_thread<util::Result<void>>([&](X11Selection& selection) -> util::Result<void> {
    if (selection.broken()) return util::fail("the clipboard's connection to the X display is broken");
    return selection.own(std::move(*contents));
  });
}

std::optional<ClipboardItem> X11Clipboard::read() {
  return on_thread<std::optional<ClipboardItem>>([](X11Selection& selection) {
    return read_with(selection, [](ClipboardReader& reader) { return read_clipboard(reader); }).value_or(std::nullopt);
  });
}

bool X11Clipboard::has_text() {
  return on_thread<bool>([](X11Selection& selection) {
    return read_with(selection, [](ClipboardReader& reader) { return clipboard_has_text(reader); }).value_or(false);
  });
}

bool X11Clipboard::has_image() {
  return on_thread<bool>([](X11Selection& selection) {
    return read_with(selection, [](ClipboardReader& reader) { return clipboard_has_image(reader); }).value_or(false);
  });
}

ClipboardHandOver X11Clipboard::hand_over_to_manager() {
  return on_thread<ClipboardHandOver>([](X11Selection& selection) {
    if (selection.broken()) return ClipboardHandOver::NotOwned;
    return selection.hand_over_to_manager();
  });
}

}  // namespace duve::linux_platform
