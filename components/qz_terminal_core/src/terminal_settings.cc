#include "qz_terminal_core/terminal_settings.h"

namespace qz_terminal_core {

const TerminalSettings& global_settings() {
  static const TerminalSettings settings;
  return settings;
}

}  // namespace qz_terminal_core
