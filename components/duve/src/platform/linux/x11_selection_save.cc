// Handing the clipboard to the desktop's clipboard manager before quitting,
// by the freedesktop clipboard-manager convention: the owner converts the
// CLIPBOARD_MANAGER selection to SAVE_TARGETS, naming the targets it wants
// kept in the request's property; the manager then asks for those targets
// like any paster and answers the conversion once it holds them.

#include <cstdlib>

#include "platform/linux/x11_selection.h"
#include "util/log.h"

namespace duve::linux_platform {
ClipboardHandOver X11Selection::hand_over_to_manager() {
  // A program that took the clipboard a moment ago must be noticed first.
  process_events();
  if (!owned_) return ClipboardHandOver::NotOwned;
  xcb_atom_t manager = atom("CLIPBOARD_MANAGER");
  xcb_atom_t save_targets = atom("SAVE_TARGETS");
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, manager), nullptr);
  bool has_manager = owner && owner->owner != XCB_NONE;
  free(owner);
  if (!has_manager) return ClipboardHandOver::NoManager;

  // The data targets; the manager learns the rest from the protocol itself.
  std::vector<xcb_atom_t> targets;
  for (xcb_atom_t target : offered_targets()) {
    if (target != targets_ && target != timestamp_ && target != multiple_) targets.push_back(target);
  }
  xcb_atom_t property = atom("_QZ_CLIPBOARD_SAVE");
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, property, XCB_ATOM_ATOM, 32, targets.size(),
                      targets.data());
  xcb_convert_selection(connection_, window_, manager, save_targets, property, XCB_CURRENT_TIME);
  X11Event answer = wait_for_conversion(manager, save_targets, options_.manager_timeout);
  xcb_delete_property(connection_, window_, property);
  xcb_flush(connection_);
  if (!answer) {
    QZ_DEBUG("the clipboard manager did not take the clipboard in time");
    return ClipboardHandOver::TimedOut;
  }
  if (reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_NONE) {
    QZ_DEBUG("the clipboard manager could not save the clipboard");
    return ClipboardHandOver::Refused;
  }
  return ClipboardHandOver::Saved;
}

}  // namespace duve::linux_platform
