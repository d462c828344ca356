#pragma once
// The mode flags a program switches with SM/RM and DECSET/DECRST (32 bits).

#include <cstdint>

namespace qz_terminal_core::term::mode {

inline constexpr uint32_t kShowCursor = 1u << 0;
inline constexpr uint32_t kAppCursor = 1u << 1;
inline constexpr uint32_t kAppKeypad = 1u << 2;
inline constexpr uint32_t kMouseReportClick = 1u << 3;
inline constexpr uint32_t kBracketedPaste = 1u << 4;
inline constexpr uint32_t kSgrMouse = 1u << 5;
inline constexpr uint32_t kMouseMotion = 1u << 6;
inline constexpr uint32_t kLineWrap = 1u << 7;
inline constexpr uint32_t kLineFeedNewLine = 1u << 8;
inline constexpr uint32_t kOrigin = 1u << 9;
inline constexpr uint32_t kInsert = 1u << 10;
inline constexpr uint32_t kFocusInOut = 1u << 11;
inline constexpr uint32_t kAltScreen = 1u << 12;
inline constexpr uint32_t kMouseDrag = 1u << 13;
inline constexpr uint32_t kUtf8Mouse = 1u << 14;
inline constexpr uint32_t kAlternateScroll = 1u << 15;
inline constexpr uint32_t kVi = 1u << 16;  // never set: there is no vi mode
inline constexpr uint32_t kBlinkingCursor = 1u << 17;
inline constexpr uint32_t kSynchronizedOutput = 1u << 18;

inline constexpr uint32_t kMouseMode = kMouseReportClick | kMouseDrag | kMouseMotion;
inline constexpr uint32_t kDefault = kShowCursor | kLineWrap | kAlternateScroll;

}  // namespace qz_terminal_core::term::mode
