// Operating system commands: titles, colours, clipboard and hyperlinks.

#include <charconv>

#include "util/base64.h"
#include "qz_terminal_core/term/term.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_terminal_core::term {

namespace {

constexpr size_t kMaxTitleBytes = 4096;
constexpr size_t kMaxHyperlinkUriBytes = 8192;
constexpr size_t kMaxHyperlinkIdBytes = 256;

std::optional<size_t> parse_number(std::string_view text) {
  size_t value = 0;
  if (text.empty()) return std::nullopt;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits off the text before the first ';'.
std::string_view take_field(std::string_view& rest) {
  size_t semi = rest.find(';');
  std::string_view field = rest.substr(0, semi);
  rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  return field;
}

std::optional<uint8_t> parse_hex_channel(std::string_view hex) {
  if (hex.empty() || hex.size() > 4) return std::nullopt;
  uint32_t v = 0;
  for (char c : hex) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  uint32_t max = (1u << (4 * hex.size())) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// "rgb:r/g/b" with 1 to 4 hex digits per channel, or "#rrggbb".
std::optional<Rgb> parse_color_spec(std::string_view spec) {
  if (spec.starts_with("rgb:")) {
    spec.remove_prefix(4);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
      size_t slash = spec.find('/');
      parts[i] = spec.substr(0, slash);
      spec = slash == std::string_view::npos ? std::string_view() : spec.substr(slash + 1);
      if (slash == std::string_view::npos && i < 2) return std::nullopt;
    }
    auto r = parse_hex_channel(parts[0]);
    auto g = parse_hex_channel(parts[1]);
    auto b = parse_hex_channel(parts[2]);
    if (!r || !g || !b) return std::nullopt;
    return Rgb{*r, *g, *b};
  }
  if (spec.size() == 7 && spec[0] == '#') {
    auto r = parse_hex_channel(spec.substr(1, 2));
    auto g = parse_hex_channel(spec.substr(3, 2));
    auto b = parse_hex_channel(spec.substr(5, 2));
    if (!r || !g || !b) return std::nullopt;
    return Rgb{*r, *g, *b};
  }
  return std::nullopt;
}

std::string terminator(bool bel) { return bel ? "\x07" : "\x1b\\"; }

std::string color_reply(std::string prefix, Rgb c, bool bel) {
  return fmt::format("\x1b]{};rgb:{:02x}{:02x}/{:02x}{:02x}/{:02x}{:02x}{}", prefix, c.r, c.r, c.g, c.g, c.b, c.b,
                     terminator(bel));
}

}  // namespace

void Term::set_title(std::string title) {
  title = util::utf8::to_valid(title);
  if (title.size() > kMaxTitleBytes) {
    size_t cut = kMaxTitleBytes;
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    title.resize(cut);
  }
  std::erase_if(title, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  title_ = title;
  if (title.empty()) {
    listener_.send_event(event::ResetTitle{});
  } else {
    listener_.send_event(event::Title{std::move(title)});
  }
}

void Term::osc_dispatch(std::string_view data, bool bel) {
  std::string_view rest = data;
  auto command = parse_number(take_field(rest));
  if (!command) return;
  switch (*command) {
    case 0:
    case 2:
      set_title(std::string(rest));
      break;
    case 4:
    case 10:
    case 11:
    case 12:
      handle_osc_color(data, bel);
      break;
    case 8:
      handle_osc_hyperlink(rest);
      break;
    case 52:
      handle_osc_clipboard(rest, bel);
      break;
    case 104: {
      if (rest.empty()) {
        for (size_t i = 0; i < 256; ++i) colors_[i].reset();
      }
      while (!rest.empty()) {
        if (auto index = parse_number(take_field(rest)); index && *index < 256) colors_[*index].reset();
      }
      break;
    }
    case 110:
    case 111:
    case 112:
      colors_[kForeground + (*command - 110)].reset();
      break;
    default:
      break;
  }
}

void Term::handle_osc_color(std::string_view data, bool bel) {
  std::string_view rest = data;
  size_t command = *parse_number(take_field(rest));
  if (command == 4) {
    while (!rest.empty()) {
      auto index = parse_number(take_field(rest));
      std::string_view spec = take_field(rest);
      if (!index || *index > 255) return;
      if (spec == "?") {
        size_t slot = *index;
        listener_.send_event(event::ColorRequest{
            slot, [slot, bel](Rgb c) { return color_reply(fmt::format("4;{}", slot), c, bel); }});
      } else if (auto rgb = parse_color_spec(spec)) {
        colors_[*index] = *rgb;
      }
    }
    return;
  }
  // OSC 10/11/12 may name several dynamic colours in a row, starting at the
  // given one.
  size_t dynamic = command;
  while (!rest.empty() && dynamic <= 12) {
    std::string_view spec = take_field(rest);
    size_t slot = kForeground + (dynamic - 10);
    if (spec == "?") {
      listener_.send_event(event::ColorRequest{
          slot, [dynamic, bel](Rgb c) { return color_reply(fmt::format("{}", dynamic), c, bel); }});
    } else if (auto rgb = parse_color_spec(spec)) {
      colors_[slot] = *rgb;
    }
    ++dynamic;
  }
}

void Term::handle_osc_clipboard(std::string_view rest, bool bel) {
  std::string_view selector = take_field(rest);
  ClipboardKind kind = ClipboardKind::Clipboard;
  if (!selector.empty() && selector.find('c') == std::string_view::npos &&
      (selector.find('p') != std::string_view::npos || selector.find('s') != std::string_view::npos)) {
    kind = ClipboardKind::Selection;
  }
  if (rest == "?") {
    if (!config_.allow_clipboard_read) {
      QZ_DEBUG("refused a clipboard read request from the terminal");
      return;
    }
    listener_.send_event(event::ClipboardLoad{kind, [bel](std::string_view text) {
                                                 return fmt::format("\x1b]52;c;{}{}", util::base64_encode(text), terminator(bel));
                                               }});
    return;
  }
  if (rest.size() / 4 * 3 > config_.max_clipboard_store_bytes + 3) {
    QZ_WARN("dropped a clipboard write of about {} bytes from the terminal", rest.size() / 4 * 3);
    return;
  }
  auto text = util::base64_decode(rest, util::Base64Padding::Optional);
  if (!text || text->size() > config_.max_clipboard_store_bytes) return;
  listener_.send_event(event::ClipboardStore{kind, std::move(*text)});
}

void Term::handle_osc_hyperlink(std::string_view rest) {
  // OSC 8 ; params ; uri — the URI itself may contain ';'.
  size_t semi = rest.find(';');
  if (semi == std::string_view::npos) return;
  std::string_view params = rest.substr(0, semi);
  std::string_view uri = rest.substr(semi + 1);
  if (uri.empty() || uri.size() > kMaxHyperlinkUriBytes) {
    cursor_.tmpl_extra.hyperlink.reset();
    return;
  }
  std::string id;
  while (!params.empty()) {
    size_t colon = params.find(':');
    std::string_view kv = params.substr(0, colon);
    params = colon == std::string_view::npos ? std::string_view() : params.substr(colon + 1);
    if (kv.starts_with("id=")) id = std::string(kv.substr(3, kMaxHyperlinkIdBytes));
  }
  auto link = std::make_shared<const Hyperlink>(Hyperlink{std::move(id), std::string(uri)});
  if (cursor_.tmpl_extra.hyperlink && *cursor_.tmpl_extra.hyperlink == *link) return;
  cursor_.tmpl_extra.hyperlink = std::move(link);
}

}  // namespace qz_terminal_core::term
