#pragma once
// One X11 connection with a hidden window through which the program owns
// and reads the CLIPBOARD selection: it answers other programs' requests for
// the data it holds (with INCR for data too large for one request) and asks
// the current owner for data when reading.
//
// Only the clipboard thread (`X11Clipboard`) uses it. Every wait for an
// answer keeps serving the requests that arrive meanwhile, so two instances
// of the program can read each other's clipboard.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "duve/clipboard.h"
#include "platform/linux/x11_connection.h"
#include "util/error.h"

namespace duve::linux_platform {

struct X11ClipboardOptions {
  // How long to wait for the owner's answer, and for each piece of an
  // incremental transfer.
  std::chrono::milliseconds reply_timeout{1000};
  // Data above this size is sent incrementally, in pieces of this size.
  size_t chunk_size = 256 * 1024;
  // An incremental transfer the requestor stops taking is dropped after this.
  std::chrono::milliseconds transfer_timeout{5000};
  // How long quitting waits for the clipboard manager to take the contents.
  std::chrono::milliseconds manager_timeout{1000};
};

// What became of the contents when handing them to the clipboard manager.
enum class ClipboardHandOver : uint8_t {
  // The program did not own the clipboard: nothing to hand over.
  NotOwned,
  // No clipboard manager runs.
  NoManager,
  Saved,
  // The manager answered that it could not save them.
  Refused,
  TimedOut,
};

using X11Event = std::unique_ptr<xcb_generic_event_t, void (*)(void*)>;

class X11Selection {
 public:
  using Clock = std::chrono::steady_clock;

  // `display` empty: the DISPLAY variable.
  static util::Result<std::unique_ptr<X11Selection>> open(const std::string& display, X11ClipboardOptions options);
  ~X11Selection();
  X11Selection(const X11Selection&) = delete;
  X11Selection& operator=(const X11Selection&) = delete;

  int file_descriptor() const { return xcb_get_file_descriptor(connection_); }
  bool broken() const { return xcb_connection_has_error(connection_) != 0; }
  void flush() { xcb_flush(connection_); }

  // Handles every event that has arrived.
  void process_events();
  // Drops incremental transfers whose requestor went quiet; the time until
  // the next one would expire, if any is running.
  std::optional<Clock::duration> expire_transfers();

  // ---- owning
  // Takes the selection with `contents` as what it offers.
  util::Result<void> own(ClipboardContents contents);
  // The contents while this connection owns the selection.
  const ClipboardContents* owned_contents() const { return owned_ ? &contents_ : nullptr; }

  // ---- reading from the current owner
  // The owner's targets; none when there is no owner or it does not answer.
  std::optional<std::vector<xcb_atom_t>> fetch_targets();
  // The owner's data for `target`, collecting incremental transfers.
  std::optional<std::string> fetch(xcb_atom_t target);

  xcb_atom_t atom(std::string_view name);

  // ---- quitting
  // Asks the clipboard manager to take a copy of the contents this
  // connection owns (converting CLIPBOARD_MANAGER to SAVE_TARGETS) and
  // serves its requests until it says it is done, for at most the manager
  // timeout.
  ClipboardHandOver hand_over_to_manager();

 private:
  struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    std::string data;
    size_t offset = 0;
    bool finished = false;
    Clock::time_point last_activity;
  };

  X11Selection(xcb_connection_t* connection, X11ClipboardOptions options);

  // Waits for an event `match` accepts, handling all others; none when the
  // deadline passes or the connection breaks.
  X11Event wait_for(const std::function<bool(const xcb_generic_event_t&)>& match, Clock::time_point deadline);
  // Waits for the answer to converting `selection` to `target` for our
  // window: its SelectionNotify event, none when `timeout` passes first.
  X11Event wait_for_conversion(xcb_atom_t selection, xcb_atom_t target, Clock::duration timeout);
  void handle(const xcb_generic_event_t& event);
  void handle_selection_request(const xcb_selection_request_event_t& request);
  void handle_property_notify(const xcb_property_notify_event_t& notify);
  // Puts the data for `target` on the requestor's property; false when it
  // cannot. Large data starts an incremental transfer unless `allow_incr`
  // is false.
  bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, bool allow_incr);
  // The targets offered for the contents, aliases included.
  std::vector<xcb_atom_t> offered_targets();
  // The data and its type for a requested target, if it is offered.
  std::optional<std::pair<xcb_atom_t, std::string>> data_for_target(xcb_atom_t target);
  void send_next_piece(Transfer& transfer);
  void stop_watching(xcb_window_t requestor);
  // A server timestamp, from a property change on our own window.
  std::optional<xcb_timestamp_t> server_time();
  // Reads and deletes a property of our window.
  std::optional<X11Property> take_property(xcb_atom_t property);

  xcb_connection_t* connection_;
  X11ClipboardOptions options_;
  xcb_window_t window_ = XCB_NONE;
  size_t max_piece_ = 0;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
  xcb_atom_t clipboard_, targets_, timestamp_, multiple_, incr_, atom_pair_, utf8_string_, text_, receive_property_,
      time_property_;

  ClipboardContents contents_;
  bool owned_ = false;
  xcb_timestamp_t owned_since_ = XCB_CURRENT_TIME;
  std::vector<Transfer> transfers_;
};

// "STRING" data is Latin-1.
std::string latin1_to_utf8(std::string_view latin1);
// Characters outside Latin-1 become '?'.
std::string utf8_to_latin1(std::string_view utf8);

}  // namespace duve::linux_platform
