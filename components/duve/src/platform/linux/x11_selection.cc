#include "platform/linux/x11_selection.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>

#include "platform/linux/x11_connection.h"
#include "util/log.h"
#include "util/utf8.h"

namespace duve::linux_platform {
namespace {

// Names under which the clipboard's UTF-8 text is also offered.
constexpr std::string_view kTextAliases[] = {"text/plain;charset=utf-8", "text/plain", "TEXT"};

int poll_timeout_ms(X11Selection::Clock::duration remaining) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
  return static_cast<int>(std::clamp<int64_t>(ms, 0, 60'000));
}

}  // namespace

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (unsigned char c : latin1) util::utf8::append(out, c);
  return out;
}

std::string utf8_to_latin1(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    util::utf8::Decoded d = util::utf8::decode(utf8);
    out.push_back(d.scalar <= 0xff ? static_cast<char>(d.scalar) : '?');
    utf8.remove_prefix(d.length);
  }
  return out;
}

X11Selection::X11Selection(xcb_connection_t* connection, X11ClipboardOptions options)
    : connection_(connection), options_(options) {}

X11Selection::~X11Selection() {
  if (window_ != XCB_NONE && !broken()) {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
  }
  xcb_disconnect(connection_);
}

util::Result<std::unique_ptr<X11Selection>> X11Selection::open(const std::string& display,
                                                               X11ClipboardOptions options) {
  int screen_number = 0;
  xcb_connection_t* connection = x11_connect(display, screen_number);
  std::unique_ptr<X11Selection> selection(new X11Selection(connection, options));
  if (xcb_connection_has_error(connection)) {
    return util::fail("failed to connect to the X display \"{}\"",
                      display.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") : display);
  }

  xcb_screen_t* screen = QZ_TRY(x11_screen(connection, screen_number));

  // A window that is never mapped: it owns the selection and receives the
  // owners' answers as properties.
  selection->window_ = xcb_generate_id(connection);
  uint32_t event_mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, selection->window_, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &event_mask);

  X11Selection& s = *selection;
  s.clipboard_ = s.atom("CLIPBOARD");
  s.targets_ = s.atom("TARGETS");
  s.timestamp_ = s.atom("TIMESTAMP");
  s.multiple_ = s.atom("MULTIPLE");
  s.incr_ = s.atom("INCR");
  s.atom_pair_ = s.atom("ATOM_PAIR");
  s.utf8_string_ = s.atom("UTF8_STRING");
  s.text_ = s.atom("TEXT");
  s.receive_property_ = s.atom("_QZ_CLIPBOARD_DATA");
  s.time_property_ = s.atom("_QZ_CLIPBOARD_TIME");

  size_t max_request_bytes = size_t{xcb_get_maximum_request_length(connection)} * 4;
  // Room for the request's own header.
  s.max_piece_ = std::min(options.chunk_size, max_request_bytes > 1024 ? max_request_bytes - 1024 : size_t{1024});
  if (s.broken()) return util::fail("the connection to the X display broke while setting up the clipboard");
  return selection;
}

xcb_atom_t X11Selection::atom(std::string_view name) {
  std::string key(name);
  if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
  xcb_atom_t atom = x11_intern_atom(connection_, name);
  if (atom != XCB_NONE) atoms_.emplace(std::move(key), atom);
  return atom;
}

X11Event X11Selection::wait_for(const std::function<bool(const xcb_generic_event_t&)>& match,
                                Clock::time_point deadline) {
  for (;;) {
    xcb_flush(connection_);
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
      X11Event event(raw, free);
      if (match(*event)) return event;
      handle(*event);
    }
    if (broken()) return X11Event(nullptr, free);
    Clock::time_point now = Clock::now();
    if (now >= deadline) return X11Event(nullptr, free);
    pollfd fd{file_descriptor(), POLLIN, 0};
    ::poll(&fd, 1, poll_timeout_ms(deadline - now));
  }
}

X11Event X11Selection::wait_for_conversion(xcb_atom_t selection, xcb_atom_t target, Clock::duration timeout) {
  return wait_for(
      [&](const xcb_generic_event_t& e) {
        if (x11_event_type(e) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        return notify.requestor == window_ && notify.selection == selection && notify.target == target;
      },
      Clock::now() + timeout);
}

void X11Selection::process_events() {
  while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
    X11Event event(raw, free);
    handle(*event);
  }
}

void X11Selection::handle(const xcb_generic_event_t& event) {
  switch (x11_event_type(event)) {
    case XCB_SELECTION_REQUEST:
      handle_selection_request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
      break;
    case XCB_SELECTION_CLEAR: {
      const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
      if (clear.selection == clipboard_ && clear.owner == window_) {
        owned_ = false;
        contents_ = {};
      }
      break;
    }
    case XCB_PROPERTY_NOTIFY:
      handle_property_notify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
      break;
    default:
      // Errors about requestor windows that went away, stale notifications.
      break;
  }
}

// ---- owning

std::optional<xcb_timestamp_t> X11Selection::server_time() {
  xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, time_property_, XCB_ATOM_INTEGER, 32, 0, nullptr);
  X11Event event = wait_for(
      [&](const xcb_generic_event_t& e) {
        if (x11_event_type(e) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return notify.window == window_ && notify.atom == time_property_;
      },
      Clock::now() + options_.reply_timeout);
  if (!event) return std::nullopt;
  return reinterpret_cast<const xcb_property_notify_event_t&>(*event).time;
}

util::Result<void> X11Selection::own(ClipboardContents contents) {
  std::optional<xcb_timestamp_t> time = server_time();
  if (!time) return util::fail("the X server did not answer while taking the clipboard");
  contents_ = std::move(contents);
  owned_since_ = *time;
  xcb_set_selection_owner(connection_, window_, clipboard_, *time);
  xcb_get_selection_owner_reply_t* reply =
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
  owned_ = reply && reply->owner == window_;
  free(reply);
  if (!owned_) {
    contents_ = {};
    return util::fail("another program kept the clipboard");
  }
  return {};
}

std::vector<xcb_atom_t> X11Selection::offered_targets() {
  std::vector<xcb_atom_t> targets{targets_, timestamp_, multiple_};
  for (const auto& [type, bytes] : contents_.data) {
    targets.push_back(atom(type));
    if (type == kClipboardTextType) {
      for (std::string_view alias : kTextAliases) targets.push_back(atom(alias));
      targets.push_back(XCB_ATOM_STRING);
    }
  }
  return targets;
}

std::optional<std::pair<xcb_atom_t, std::string>> X11Selection::data_for_target(xcb_atom_t target) {
  for (const auto& [type, bytes] : contents_.data) {
    if (atom(type) == target) return std::pair(target, bytes);
  }
  const std::string* text = contents_.find(kClipboardTextType);
  if (!text) return std::nullopt;
  if (target == XCB_ATOM_STRING) return std::pair(xcb_atom_t{XCB_ATOM_STRING}, utf8_to_latin1(*text));
  if (target == text_) return std::pair(utf8_string_, *text);
  for (std::string_view alias : kTextAliases) {
    if (atom(alias) == target) return std::pair(target, *text);
  }
  return std::nullopt;
}

bool X11Selection::convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, bool allow_incr) {
  if (target == targets_) {
    std::vector<xcb_atom_t> targets = offered_targets();
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32, targets.size(),
                        targets.data());
    return true;
  }
  if (target == timestamp_) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1,
                        &owned_since_);
    return true;
  }
  std::optional<std::pair<xcb_atom_t, std::string>> data = data_for_target(target);
  if (!data) return false;
  auto& [type, bytes] = *data;
  if (bytes.size() <= max_piece_) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, bytes.size(), bytes.data());
    return true;
  }
  if (!allow_incr) return false;
  // Announce the size, then hand over a piece each time the requestor
  // deletes the property.
  uint32_t event_mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_, requestor, XCB_CW_EVENT_MASK, &event_mask);
  uint32_t size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), UINT32_MAX));
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1, &size);
  transfers_.push_back(Transfer{requestor, property, type, std::move(bytes), 0, false, Clock::now()});
  return true;
}

void X11Selection::handle_selection_request(const xcb_selection_request_event_t& request) {
  // An obsolete requestor names no property: the target's name serves.
  xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
  bool converted = false;
  if (owned_ && request.selection == clipboard_ && request.owner == window_) {
    if (request.target == multiple_ && request.property != XCB_NONE) {
      // Pairs of (target, property); a pair that cannot be converted gets
      // its target replaced by None.
      std::optional<X11Property> list = x11_read_property(connection_, request.requestor, property, atom_pair_, false);
      if (list && list->format == 32) {
        std::vector<xcb_atom_t> pairs = x11_atom_list(list->data);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
          if (!convert(request.requestor, pairs[i], pairs[i + 1], false)) pairs[i] = XCB_NONE;
        }
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, atom_pair_, 32,
                            pairs.size(), pairs.data());
        converted = true;
      }
    } else {
      converted = convert(request.requestor, request.target, property, true);
    }
  }

  x11_answer_selection_request(connection_, request, converted ? property : XCB_NONE);
}

void X11Selection::send_next_piece(Transfer& transfer) {
  size_t size = std::min(max_piece_, transfer.data.size() - transfer.offset);
  // The empty piece after the last one ends the transfer.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type, 8, size,
                      transfer.data.data() + transfer.offset);
  transfer.offset += size;
  if (size == 0) transfer.finished = true;
  transfer.last_activity = Clock::now();
}

void X11Selection::handle_property_notify(const xcb_property_notify_event_t& notify) {
  if (notify.state != XCB_PROPERTY_DELETE) return;
  auto it = std::find_if(transfers_.begin(), transfers_.end(),
                         [&](const Transfer& t) { return t.requestor == notify.window && t.property == notify.atom; });
  if (it == transfers_.end()) return;
  send_next_piece(*it);
  if (it->finished) {
    xcb_window_t requestor = it->requestor;
    transfers_.erase(it);
    stop_watching(requestor);
  }
  xcb_flush(connection_);
}

void X11Selection::stop_watching(xcb_window_t requestor) {
  bool still_used =
      std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == requestor; });
  if (still_used || requestor == window_) return;
  uint32_t no_events = XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection_, requestor, XCB_CW_EVENT_MASK, &no_events);
}

std::optional<X11Selection::Clock::duration> X11Selection::expire_transfers() {
  Clock::time_point now = Clock::now();
  std::optional<Clock::duration> next;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    Clock::time_point expires = it->last_activity + options_.transfer_timeout;
    if (expires <= now) {
      QZ_WARN("dropped a clipboard transfer the receiving program stopped taking");
      xcb_window_t requestor = it->requestor;
      it = transfers_.erase(it);
      stop_watching(requestor);
      continue;
    }
    next = next ? std::min(*next, expires - now) : expires - now;
    ++it;
  }
  return next;
}

}  // namespace duve::linux_platform
