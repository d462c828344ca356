#include "parser.h"

#include <algorithm>

namespace qz_terminal_core::term {

namespace {
constexpr uint8_t kEsc = 0x1B;
constexpr char32_t kReplacement = 0xFFFD;

bool printable_ascii(uint8_t b) { return b >= 0x20 && b < 0x7F; }
}  // namespace

void Parser::enter_escape() {
  state_ = State::Escape;
  intermediates_.clear();
}

void Parser::enter_csi() {
  state_ = State::CsiEntry;
  params_.count = 0;
  params_.private_marker = 0;
  current_param_ = 0;
  param_started_ = false;
  next_is_sub_ = false;
  intermediates_.clear();
}

bool Parser::anywhere(Term& term, uint8_t byte) {
  switch (byte) {
    case 0x18:  // CAN
    case 0x1A:  // SUB
      state_ = State::Ground;
      return true;
    case kEsc:
      enter_escape();
      return true;
    default:
      if (byte < 0x20 || byte == 0x7F) {
        if (byte != 0x7F) term.execute(byte);
        return true;
      }
      return false;
  }
}

void Parser::byte_in_ground_utf8(Term& term, uint8_t byte) {
  if (utf8_remaining_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--utf8_remaining_ == 0) {
        bool valid = code_point_ >= utf8_min_ && code_point_ <= 0x10FFFF &&
                     !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
        term.print(valid ? static_cast<char32_t>(code_point_) : kReplacement);
      }
      return;
    }
    // A sequence cut short: the partial character is replaced and the byte
    // read again on its own.
    utf8_remaining_ = 0;
    term.print(kReplacement);
    if (byte < 0x80) return;  // caller handles ASCII bytes
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_point_ = byte & 0x1F;
    utf8_remaining_ = 1;
    utf8_min_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_point_ = byte & 0x0F;
    utf8_remaining_ = 2;
    utf8_min_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_point_ = byte & 0x07;
    utf8_remaining_ = 3;
    utf8_min_ = 0x10000;
  } else {
    term.print(kReplacement);
  }
}

const uint8_t* Parser::print_utf8_run(Term& term, const uint8_t* p, const uint8_t* end) {
  while (p < end && *p >= 0xC2 && *p <= 0xF4) {
    uint8_t b0 = *p;
    size_t length = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    if (static_cast<size_t>(end - p) < length) break;
    uint32_t cp = b0 & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    bool ok = true;
    for (size_t i = 1; i < length; ++i) {
      ok &= (p[i] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    uint32_t min = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // Anything unusual goes through the byte-wise decoder.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) break;
    term.print(static_cast<char32_t>(cp));
    p += length;
  }
  return p;
}

void Parser::csi_finish_param() {
  if (params_.count < Term::CsiParams::kMax) {
    params_.values[params_.count] = static_cast<uint16_t>(std::min<uint32_t>(current_param_, 0xFFFF));
    params_.is_sub[params_.count] = next_is_sub_;
    ++params_.count;
  }
  current_param_ = 0;
  param_started_ = false;
}

void Parser::csi_param_byte(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    current_param_ = std::min<uint32_t>(current_param_ * 10 + (byte - '0'), 0x10000);
    param_started_ = true;
  } else if (byte == ';' || byte == ':') {
    csi_finish_param();
    next_is_sub_ = byte == ':';
  }
}

void Parser::end_string(Term& term, bool bel_terminated) {
  if (state_ == State::OscString && !osc_overflow_) term.osc_dispatch(osc_, bel_terminated);
  osc_.clear();
  osc_overflow_ = false;
  string_escape_ = false;
  state_ = State::Ground;
}

void Parser::string_byte(Term& term, uint8_t byte) {
  if (string_escape_) {
    string_escape_ = false;
    if (byte == '\\') {
      end_string(term, false);
      return;
    }
    // ESC followed by anything else ends the string and starts a sequence.
    end_string(term, false);
    enter_escape();
    advance(term, &byte, 1);
    return;
  }
  if (byte == kEsc) {
    string_escape_ = true;
    return;
  }
  if (byte == 0x07) {
    end_string(term, true);
    return;
  }
  if (byte == 0x18 || byte == 0x1A) {
    osc_.clear();
    osc_overflow_ = false;
    state_ = State::Ground;
    return;
  }
  if (state_ != State::OscString || byte < 0x20) return;
  if (osc_.size() >= max_string_) {
    osc_overflow_ = true;
    return;
  }
  osc_.push_back(static_cast<char>(byte));
}

void Parser::advance(Term& term, const uint8_t* p, size_t n) {
  const uint8_t* end = p + n;
  while (p < end) {
    uint8_t byte = *p;
    switch (state_) {
      case State::Ground: {
        if (utf8_remaining_ == 0 && printable_ascii(byte)) {
          const uint8_t* run = p;
          while (p < end && printable_ascii(*p)) ++p;
          term.print_ascii(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
          continue;
        }
        if (utf8_remaining_ == 0 && byte >= 0xC2) {
          const uint8_t* before = p;
          p = print_utf8_run(term, p, end);
          if (p != before) continue;
        }
        if (byte >= 0x80 || utf8_remaining_ > 0) {
          byte_in_ground_utf8(term, byte);
          // An ASCII byte that cut a sequence short is read again.
          if (byte >= 0x80) ++p;
          continue;
        }
        anywhere(term, byte);
        ++p;
        continue;
      }
      case State::CsiEntry:
      case State::CsiParam:
        // Parameters are most of an escape-heavy stream: read digits and
        // separators in a tight loop.
        while (p < end) {
          uint8_t b = *p;
          if (b >= '0' && b <= '9') {
            current_param_ = std::min<uint32_t>(current_param_ * 10 + (b - '0'), 0x10000);
            param_started_ = true;
          } else if (b == ';' || b == ':') {
            csi_finish_param();
            next_is_sub_ = b == ':';
          } else {
            break;
          }
          state_ = State::CsiParam;
          ++p;
        }
        if (p == end) continue;
        byte = *p;
        break;
      case State::OscString:
      case State::IgnoredString:
        // Strings are long (clipboard payloads): copy plain runs at once.
        if (!string_escape_ && byte >= 0x20 && byte != 0x7F) {
          const uint8_t* run = p;
          while (p < end && *p >= 0x20 && *p != 0x7F) ++p;
          if (state_ != State::OscString) continue;
          size_t len = static_cast<size_t>(p - run);
          if (osc_.size() + len > max_string_) {
            osc_overflow_ = true;
          } else if (!osc_overflow_) {
            osc_.append(reinterpret_cast<const char*>(run), len);
          }
          continue;
        }
        string_byte(term, byte);
        ++p;
        continue;
      default:
        break;
    }
    ++p;
    if (anywhere(term, byte)) continue;
    switch (state_) {
      case State::Escape:
        if (byte >= 0x20 && byte <= 0x2F) {
          intermediates_.push_back(static_cast<char>(byte));
          state_ = State::EscapeIntermediate;
        } else if (byte == '[') {
          enter_csi();
        } else if (byte == ']') {
          state_ = State::OscString;
          osc_.clear();
          osc_overflow_ = false;
          string_escape_ = false;
        } else if (byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
          // Device control and privacy strings are not acted on: consumed whole.
          state_ = State::IgnoredString;
          string_escape_ = false;
        } else {
          state_ = State::Ground;
          term.esc_dispatch(intermediates_, byte);
        }
        break;
      case State::EscapeIntermediate:
        if (byte >= 0x20 && byte <= 0x2F) {
          if (intermediates_.size() < 2) intermediates_.push_back(static_cast<char>(byte));
        } else {
          state_ = State::Ground;
          term.esc_dispatch(intermediates_, byte);
        }
        break;
      case State::CsiEntry:
        if (byte >= 0x3C && byte <= 0x3F) {
          params_.private_marker = byte;
          state_ = State::CsiParam;
          break;
        }
        [[fallthrough]];
      case State::CsiParam:
        if ((byte >= '0' && byte <= '9') || byte == ';' || byte == ':') {
          csi_param_byte(byte);
          state_ = State::CsiParam;
        } else if (byte >= 0x3C && byte <= 0x3F) {
          state_ = State::CsiIgnore;
        } else if (byte >= 0x20 && byte <= 0x2F) {
          if (param_started_ || params_.count > 0) csi_finish_param();
          intermediates_.push_back(static_cast<char>(byte));
          state_ = State::CsiIntermediate;
        } else if (byte >= 0x40 && byte <= 0x7E) {
          if (param_started_ || params_.count > 0) csi_finish_param();
          state_ = State::Ground;
          term.csi_dispatch(params_, intermediates_, byte);
        }
        break;
      case State::CsiIntermediate:
        if (byte >= 0x20 && byte <= 0x2F) {
          if (intermediates_.size() < 2) intermediates_.push_back(static_cast<char>(byte));
        } else if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::Ground;
          term.csi_dispatch(params_, intermediates_, byte);
        } else {
          state_ = State::CsiIgnore;
        }
        break;
      case State::CsiIgnore:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::Ground;
        break;
      default:
        state_ = State::Ground;
        break;
    }
  }
}

}  // namespace qz_terminal_core::term
