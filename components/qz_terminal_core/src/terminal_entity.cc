#include "qz_terminal_core/terminal_entity.h"

#include "terminal_event_task.h"

namespace qz_terminal_core {

DUVE_REGISTER_ACTION(actions::Copy, "terminal::Copy");
DUVE_REGISTER_ACTION(actions::Paste, "terminal::Paste");

void TerminalEntityHost::emit(Event event) { cx_.emit(std::move(event)); }
void TerminalEntityHost::notify() { cx_.notify(); }

void TerminalEntityHost::write_to_clipboard(std::string text) {
  if (clipboard_) clipboard_->write_text(std::move(text));
}

std::optional<std::string> TerminalEntityHost::read_from_clipboard() {
  return clipboard_ ? clipboard_->read_text() : std::nullopt;
}

void TerminalModel::process_events(std::span<QueuedTerminalEvent> items, duve::Context<TerminalModel>& cx) {
  TerminalEntityHost entity_host(cx, clipboard_.get());
  terminal_->process_events(items, entity_host);
}

TerminalModel TerminalModel::subscribe(TerminalBuilder builder, duve::Context<TerminalModel>& cx,
                                       std::shared_ptr<TerminalClipboard> clipboard) {
  TerminalModel model;
  model.terminal_ = std::make_unique<Terminal>(std::move(builder));
  model.clipboard_ = std::move(clipboard);
  std::optional<TerminalEventReceiver> events = model.terminal_->take_event_receiver();
  if (!events) return model;  // display-only: nothing to drain
  model.event_task_ = cx.spawn([events = std::move(*events)](duve::WeakEntity<TerminalModel> self,
                                                            duve::AsyncApp app) mutable {
    EventTaskSink sink;
    sink.window = [self, app] {
      auto window = app.update_entity(self, [](TerminalModel& m, duve::Context<TerminalModel>&) {
        return m.terminal().batch_window();
      });
      // A terminal that is gone ends the task at the next step anyway.
      return window.value_or(std::chrono::milliseconds(16));
    };
    sink.process = [self, app](std::span<QueuedTerminalEvent> items) {
      auto apply = [items](TerminalModel& m, duve::Context<TerminalModel>& cx) { m.process_events(items, cx); };
      return app.update_entity(self, apply).has_value();
    };
    return run_event_task(std::move(events), std::move(sink), app.background_executor(), app.foreground_executor());
  });
  return model;
}

}  // namespace qz_terminal_core
