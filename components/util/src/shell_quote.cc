// Quoting one argument for each kind of shell. Every rule here is checked
// byte for byte against the real shells in the tests.

#include <algorithm>

#include "util/shell.h"
#include "util/utf8.h"

namespace util::shell {
namespace {

bool is_alnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool posix_unquoted(unsigned char c) {
  return is_alnum(c) || c == '+' || c == '-' || c == '.' || c == '/' || c == ':' || c == '@' || c == ']' || c == '_';
}

// What every other shell leaves alone outside quotes.
bool plain_word_byte(unsigned char c) {
  return is_alnum(c) || c == '+' || c == '-' || c == '.' || c == '/' || c == ':' || c == '_';
}

bool is_plain_word(std::string_view arg) {
  return !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) { return plain_word_byte(c); });
}

bool posix_single_quotable(unsigned char c) { return c != '\'' && c != '\\' && c != '^'; }
bool posix_double_quotable(unsigned char c) { return c != '!' && c != '$' && c != '`' && c != '^'; }

// The argument cut into runs, each written unquoted, in single quotes or in
// double quotes, the first of these that holds the whole run. "!" is never
// left in double quotes (history expansion of interactive shells) and "^" is
// only ever single-quoted, at the start of a run.
std::string quote_posix(std::string_view arg) {
  if (arg.empty()) return "''";
  if (std::all_of(arg.begin(), arg.end(), [](char c) { return posix_unquoted(c); })) return std::string(arg);
  std::string out;
  size_t i = 0;
  while (i < arg.size()) {
    size_t j = i;
    bool unquoted = false, single = true, dbl = false;
    if (arg[i] == '^') {
      j = i + 1;
      while (j < arg.size() && posix_single_quotable(arg[j])) ++j;
    } else {
      unquoted = dbl = true;
      while (j < arg.size() && arg[j] != '^') {
        unsigned char c = arg[j];
        bool u = unquoted && posix_unquoted(c), s = single && posix_single_quotable(c), d = dbl && posix_double_quotable(c);
        if (!u && !s && !d) break;
        unquoted = u, single = s, dbl = d;
        ++j;
      }
    }
    std::string_view run = arg.substr(i, j - i);
    if (unquoted) {
      out += run;
    } else if (single) {
      out += '\'';
      out += run;
      out += '\'';
    } else {
      out += '"';
      for (char c : run) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        out += c;
      }
      out += '"';
    }
    i = j;
  }
  return out;
}

// csh and tcsh: single quotes, with "!" (history) and newline escaped even
// inside them and an apostrophe closed, escaped and reopened.
std::string quote_csh(std::string_view arg) {
  if (is_plain_word(arg)) return std::string(arg);
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '!') {
      out += "\\!";
    } else if (c == '\n') {
      out += "\\\n";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// rc and elvish: single quotes with the apostrophe doubled; nothing else is
// special inside them.
std::string quote_doubled_apostrophe(std::string_view arg) {
  if (is_plain_word(arg)) return std::string(arg);
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// fish: inside single quotes only the backslash and the apostrophe escape.
std::string quote_fish(std::string_view arg) {
  if (is_plain_word(arg)) return std::string(arg);
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// nushell: single-quoted strings have no escapes at all; an argument with an
// apostrophe becomes a raw string r#'...'# with enough hashes.
std::string quote_nushell(std::string_view arg) {
  if (arg.find('\'') == std::string_view::npos) return "'" + std::string(arg) + "'";
  size_t hashes = 1;
  for (size_t at = arg.find('\''); at != std::string_view::npos; at = arg.find('\'', at + 1)) {
    size_t run = 0;
    while (at + 1 + run < arg.size() && arg[at + 1 + run] == '#') ++run;
    hashes = std::max(hashes, run + 1);
  }
  std::string fence(hashes, '#');
  return "r" + fence + "'" + std::string(arg) + "'" + fence;
}

// xonsh expands variables and "~" even inside quoted strings, so the argument
// is passed as a Python expression: @('...') with every byte that is not
// plain printable ASCII escaped (invalid UTF-8 as lone surrogates, which
// Python turns back into the same bytes).
std::string quote_xonsh(std::string_view arg) {
  if (is_plain_word(arg)) return std::string(arg);
  std::string out = "@('";
  std::string_view rest = arg;
  while (!rest.empty()) {
    auto d = utf8::decode(rest);
    unsigned char first = rest.front();
    if (d.scalar == U'\uFFFD' && rest.substr(0, d.length) != "\xEF\xBF\xBD") {
      out += fmt::format("\\udc{:02x}", first);
    } else if (d.scalar >= 0x20 && d.scalar < 0x7f && d.scalar != '\'' && d.scalar != '\\') {
      out += static_cast<char>(d.scalar);
    } else if (d.scalar < 0x100) {
      out += fmt::format("\\x{:02x}", static_cast<uint32_t>(d.scalar));
    } else if (d.scalar < 0x10000) {
      out += fmt::format("\\u{:04x}", static_cast<uint32_t>(d.scalar));
    } else {
      out += fmt::format("\\U{:08x}", static_cast<uint32_t>(d.scalar));
    }
    rest.remove_prefix(d.length);
  }
  return out + "')";
}

// PowerShell takes the typographic quotes as quotes too.
bool is_powershell_single_quote(char32_t c) { return c == '\'' || (c >= 0x2018 && c <= 0x201B); }
bool is_powershell_double_quote(char32_t c) { return c == '"' || (c >= 0x201C && c <= 0x201E); }

}  // namespace

Result<std::string> ShellKind::try_quote(std::string_view arg) const {
  if (arg.find('\0') != std::string_view::npos) {
    return fail("cannot pass an argument containing a NUL byte to {}", name());
  }
  switch (value_) {
    case Sh: case Bash: case Zsh: case Dash: case Ksh: case Mksh: case Ash:
      return quote_posix(arg);
    case Csh: case Tcsh:
      return quote_csh(arg);
    case Rc: case Elvish:
      return quote_doubled_apostrophe(arg);
    case Fish:
      return quote_fish(arg);
    case Nushell:
      return quote_nushell(arg);
    case Xonsh:
      return quote_xonsh(arg);
    case PowerShell:
      return quote_powershell(arg);
    case Pwsh:
      if (arg.empty()) return std::string("''");
      return needs_quoting_powershell(arg) ? escape_powershell_quotes(arg) : std::string(arg);
    case Cmd:
      return quote_cmd(arg);
  }
  return quote_posix(arg);
}

std::string ShellKind::quote_windows(std::string_view arg, bool enclose) {
  if (arg.empty()) return "\"\"";
  if (arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out;
  if (enclose) out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  if (enclose) out += '"';
  return out;
}

std::string ShellKind::quote_powershell(std::string_view arg) {
  bool enclose = true;
  size_t quotes = 0;
  for (std::string_view rest = arg; !rest.empty();) {
    auto d = utf8::decode(rest);
    if (d.scalar == '"') {
      ++quotes;
    } else if (utf8::is_whitespace(d.scalar) && quotes % 2 == 0) {
      enclose = false;
      break;
    }
    rest.remove_prefix(d.length);
  }
  std::string quoted = quote_windows(arg, enclose);
  return needs_quoting_powershell(arg) ? escape_powershell_quotes(quoted) : quoted;
}

bool ShellKind::needs_quoting_powershell(std::string_view arg) {
  if (arg.empty()) return true;
  constexpr std::string_view kSpecial = "$&(),;<>@[]`{|}";
  for (std::string_view rest = arg; !rest.empty();) {
    auto d = utf8::decode(rest);
    if (utf8::is_whitespace(d.scalar) || is_powershell_single_quote(d.scalar) || is_powershell_double_quote(d.scalar) ||
        (d.scalar < 0x80 && kSpecial.find(static_cast<char>(d.scalar)) != std::string_view::npos)) {
      return true;
    }
    rest.remove_prefix(d.length);
  }
  return false;
}

std::string ShellKind::escape_powershell_quotes(std::string_view text) {
  std::string out = "'";
  for (std::string_view rest = text; !rest.empty();) {
    auto d = utf8::decode(rest);
    std::string_view ch = rest.substr(0, d.length);
    if (is_powershell_single_quote(d.scalar)) out += ch;
    out += ch;
    rest.remove_prefix(d.length);
  }
  return out + "'";
}

std::string ShellKind::quote_cmd(std::string_view arg) {
  std::string quoted = quote_windows(arg, true);
  if (quoted.find_first_of("\"%&()<>^|") == std::string::npos) return quoted;
  std::string out;
  for (char c : quoted) {
    if (c == '%') {
      out += "%%cd:~,%";
      continue;
    }
    if (std::string_view("\"&()<>^|").find(c) != std::string_view::npos) out += '^';
    out += c;
  }
  return out;
}

}  // namespace util::shell
