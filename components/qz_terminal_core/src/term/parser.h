#pragma once
// The byte-level state machine of DEC/xterm control sequences (the classic
// VT500-series parser states), with UTF-8 decoding in the ground state and a
// fast path that hands runs of printable ASCII to the grid in one call.

#include <cstdint>
#include <string>

#include "csi_params.h"
#include "qz_terminal_core/term/term.h"

namespace qz_terminal_core::term {

class Parser {
 public:
  explicit Parser(size_t max_string_bytes) : max_string_(max_string_bytes) {}

  void advance(Term& term, const uint8_t* bytes, size_t length);

 private:
  enum class State : uint8_t {
    Ground,
    Escape,
    EscapeIntermediate,
    CsiEntry,
    CsiParam,
    CsiIntermediate,
    CsiIgnore,
    OscString,
    IgnoredString,  // DCS, SOS, PM, APC: consumed up to the string terminator
  };

  void byte_in_ground_utf8(Term& term, uint8_t byte);
  // Prints whole, valid UTF-8 sequences from `p`; returns where it stopped.
  const uint8_t* print_utf8_run(Term& term, const uint8_t* p, const uint8_t* end);
  // Returns true when the byte was a C0 control handled in any state.
  bool anywhere(Term& term, uint8_t byte);
  void enter_escape();
  void enter_csi();
  void csi_param_byte(uint8_t byte);
  void csi_finish_param();
  void string_byte(Term& term, uint8_t byte);
  void end_string(Term& term, bool bel_terminated);

  State state_ = State::Ground;
  // UTF-8 decoding.
  uint32_t code_point_ = 0;
  uint8_t utf8_remaining_ = 0;
  uint32_t utf8_min_ = 0;
  // Control sequences.
  Term::CsiParams params_;
  uint32_t current_param_ = 0;
  bool param_started_ = false;
  bool next_is_sub_ = false;
  std::string intermediates_;
  // OSC and other strings.
  std::string osc_;
  bool osc_overflow_ = false;
  bool string_escape_ = false;
  size_t max_string_;
};

}  // namespace qz_terminal_core::term
