#include "duve/test_platform.h"

#include <cmath>

#include "duve/input.h"

namespace duve {

// ---- TestAtlas

util::Result<std::optional<AtlasTile>> TestAtlas::get_or_insert_with(const AtlasKey& key, AtlasBuilder build) {
  if (auto it = tiles_.find(key); it != tiles_.end()) return it->second.tile;
  ++builds_;
  auto bitmap = build();
  if (!bitmap) return std::unexpected(std::move(bitmap.error()));
  if (!*bitmap) return std::nullopt;
  AtlasTile tile;
  tile.texture_id = AtlasTextureId{0, atlas_texture_kind(key)};
  tile.tile_id = next_tile_++;
  tile.bounds = {{device_px(next_x_), device_px(0)}, (*bitmap)->size};
  next_x_ += (*bitmap)->size.width.value;
  auto bytes = (*bitmap)->bytes();
  tiles_.emplace(key, Entry{tile, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  return tile;
}

const std::vector<uint8_t>* TestAtlas::bitmap(const AtlasKey& key) const {
  auto it = tiles_.find(key);
  return it == tiles_.end() ? nullptr : &it->second.bytes;
}

// ---- TestWindow

TestWindow::TestWindow(TestPlatform& platform, AnyWindowHandle handle, WindowParams params)
    : handle(handle),
      params(std::move(params)),
      bounds(WindowBounds::windowed(this->params.bounds)),
      current_display(platform.primary_display()),
      scale(platform.default_scale_factor),
      size(this->params.bounds.size),
      active(platform.windows_start_active),
      platform_(platform) {
  if (this->params.display_id) {
    for (auto& display : platform.display_list) {
      if (display->id() == *this->params.display_id) current_display = display;
    }
  }
  platform_.windows_[handle.id] = this;
  if (active) platform_.active = handle;
}

TestWindow::~TestWindow() {
  platform_.windows_.erase(handle.id);
  if (platform_.active == handle) platform_.active.reset();
}

void TestWindow::draw(const Scene& scene) {
  ++draw_count;
  if (keep_scenes) scenes.push_back(scene);
}

std::unique_ptr<PlatformInputHandler> TestWindow::take_input_handler() { return std::move(input_handler_); }

void TestWindow::set_input_handler(std::unique_ptr<PlatformInputHandler> handler) {
  input_handler_ = std::move(handler);
}

std::optional<scheduler::OneshotReceiver<size_t>> TestWindow::prompt(PromptLevel level, std::string_view message,
                                                                     std::optional<std::string_view> detail,
                                                                     std::span<const PromptButton> answers) {
  if (!offers_native_prompts) return std::nullopt;
  auto [sender, receiver] = scheduler::oneshot<size_t>();
  native_prompts.push_back(NativePrompt{level, std::string(message),
                                        detail ? std::optional<std::string>(std::string(*detail)) : std::nullopt,
                                        std::vector<PromptButton>(answers.begin(), answers.end()), std::move(sender)});
  return std::move(receiver);
}

DispatchEventResult TestWindow::simulate_input(PlatformInput input) {
  if (auto* move = std::get_if<MouseMoveEvent>(&input)) current_mouse_position = move->position;
  if (auto* down = std::get_if<MouseDownEvent>(&input)) current_mouse_position = down->position;
  if (auto* up = std::get_if<MouseUpEvent>(&input)) current_mouse_position = up->position;
  if (auto* changed = std::get_if<ModifiersChangedEvent>(&input)) current_modifiers = changed->modifiers;
  if (!input_) return {};
  return input_(std::move(input));
}

void TestWindow::simulate_keystrokes(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) {
      auto keystroke = Keystroke::parse(text.substr(at, end - at));
      if (!keystroke) util::fatal("invalid keystroke in a test");
      Keystroke typed = Keystroke::with_simulated_ime(*keystroke);
      DispatchEventResult result = simulate_input(KeyDownEvent{typed, false, false});
      // As a platform does: a key nothing handled types its text.
      if (result.propagate && typed.key_char && input_handler_) {
        input_handler_->replace_text_in_range(std::nullopt, *typed.key_char);
      }
      simulate_input(KeyUpEvent{typed});
    }
    at = end + 1;
  }
}

void TestWindow::simulate_input_method_text(std::string_view text) {
  if (input_handler_) input_handler_->replace_text_in_range(std::nullopt, text);
}

void TestWindow::simulate_modifiers(KeyModifiers modifiers) {
  simulate_input(ModifiersChangedEvent{modifiers, current_capslock});
}

void TestWindow::simulate_mouse_move(Point<Pixels> position, std::optional<MouseButton> pressed) {
  simulate_input(MouseMoveEvent{position, pressed, current_modifiers});
}

void TestWindow::simulate_mouse_down(Point<Pixels> position, MouseButton button, size_t clicks) {
  simulate_input(MouseDownEvent{button, position, current_modifiers, clicks, false});
}

void TestWindow::simulate_mouse_up(Point<Pixels> position, MouseButton button, size_t clicks) {
  simulate_input(MouseUpEvent{button, position, current_modifiers, clicks});
}

void TestWindow::simulate_click(Point<Pixels> position, MouseButton button) {
  simulate_mouse_move(position);
  simulate_mouse_down(position, button);
  simulate_mouse_up(position, button);
}

void TestWindow::simulate_drag(Point<Pixels> from, Point<Pixels> to, size_t steps) {
  simulate_mouse_move(from);
  simulate_mouse_down(from);
  for (size_t i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    Point<Pixels> at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    simulate_mouse_move(at, MouseButton::Left);
  }
  simulate_mouse_up(to);
}

void TestWindow::simulate_scroll(Point<Pixels> position, ScrollDelta delta) {
  simulate_input(ScrollWheelEvent{position, delta, current_modifiers, TouchPhase::Moved});
}

void TestWindow::simulate_file_drop(Point<Pixels> position, std::vector<std::filesystem::path> paths) {
  simulate_input(FileDropEvent{FileDropEvent::Entered{position, ExternalPaths{std::move(paths)}}});
  simulate_input(FileDropEvent{FileDropEvent::Pending{position}});
  simulate_input(FileDropEvent{FileDropEvent::Submit{position}});
}

void TestWindow::simulate_resize(Size<Pixels> new_size) {
  size = new_size;
  bounds.restore.size = new_size;
  if (resize_) resize_(new_size, scale);
}

void TestWindow::simulate_scale_factor(float factor) {
  scale = factor;
  if (resize_) resize_(size, scale);
}

void TestWindow::simulate_move(std::shared_ptr<PlatformDisplay> display) {
  current_display = std::move(display);
  if (moved_) moved_();
}

void TestWindow::simulate_appearance(WindowAppearance appearance) {
  current_appearance = appearance;
  if (appearance_changed_) appearance_changed_();
}

void TestWindow::simulate_active(bool is_active) {
  active = is_active;
  if (is_active) {
    for (auto& [id, window] : platform_.windows_) {
      if (window != this && window->active) window->simulate_active(false);
    }
    platform_.active = handle;
  } else if (platform_.active == handle) {
    platform_.active.reset();
  }
  if (active_changed_) active_changed_(is_active);
}

void TestWindow::simulate_hover(bool is_hovered) {
  hovered = is_hovered;
  if (hover_changed_) hover_changed_(is_hovered);
}

void TestWindow::simulate_close() {
  if (should_close_ && !should_close_()) return;
  // The callback may destroy this window.
  auto close = std::move(close_);
  if (close) close();
}

void TestWindow::simulate_prompt_answer(size_t prompt, size_t answer) {
  auto& sender = native_prompts.at(prompt).sender;
  if (sender) {
    sender->send(answer);
    sender.reset();
  }
}

void TestWindow::simulate_tab_command(std::string_view command) {
  if (command == "next" && next_tab_) next_tab_();
  if (command == "previous" && previous_tab_) previous_tab_();
  if (command == "merge" && merge_all_) merge_all_();
  if (command == "move" && move_tab_) move_tab_();
  if (command == "toggle" && toggle_tab_bar_) toggle_tab_bar_();
}

std::optional<uint8_t> TestWindow::simulate_window_control_hit_test() {
  return hit_test_window_control_ ? hit_test_window_control_() : std::nullopt;
}

void TestWindow::request_frame(RequestFrameOptions options) {
  if (request_frame_) request_frame_(options);
}

// ---- TestPlatform

TestPlatform::TestPlatform(uint64_t seed)
    : executors_(scheduler::make_test_executors(seed)), mapper_(std::make_shared<DummyKeyboardMapper>()) {
  display_list.push_back(std::make_shared<TestDisplay>(1, Bounds<Pixels>{{}, {px(1920), px(1080)}},
                                                       Bounds<Pixels>{{px(0), px(30)}, {px(1920), px(1050)}}));
}

TestPlatform::~TestPlatform() = default;

void TestPlatform::quit() { ++quit_requests; }

util::Result<std::unique_ptr<PlatformWindow>> TestPlatform::open_window(AnyWindowHandle handle, WindowParams params) {
  if (open_window_error) {
    std::string error = std::move(*open_window_error);
    open_window_error.reset();
    return util::fail(std::move(error));
  }
  return std::make_unique<TestWindow>(*this, handle, std::move(params));
}

TestWindow* TestPlatform::window(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second;
}

void TestPlatform::simulate_quit() {
  if (quit_callback_) quit_callback_();
}

void TestPlatform::simulate_keyboard_layout_change(KeyboardLayout next) {
  layout = std::move(next);
  if (layout_callback_) layout_callback_();
}

void TestPlatform::simulate_menu_action(const Action& action) {
  if (menu_action_) menu_action_(action);
}

bool TestPlatform::simulate_validate_menu_command(const Action& action) {
  return validate_menu_ ? validate_menu_(action) : false;
}

void TestPlatform::simulate_will_open_app_menu() {
  if (will_open_app_menu_) will_open_app_menu_();
}

void TestPlatform::simulate_will_open_dock_menu() {
  if (will_open_dock_menu_) will_open_dock_menu_();
}

}  // namespace duve
