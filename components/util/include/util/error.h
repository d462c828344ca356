#pragma once
// Errors as values.
//
// Fallible work returns `util::Result<T>` (a `std::expected<T, util::Error>`).
// An `Error` is a message plus a chain of context strings: the outermost
// context first, the root cause last, so that a failure reads
// "failed to load settings: failed to read /x/settings.json: No such file".
//
//   util::Result<Config> load(const fs::path& p) {
//     auto text = QZ_TRY_CONTEXT(read_file(p), "failed to read {}", p.string());
//     if (text.empty()) return util::fail("settings file is empty");
//     ...
//   }
//
// Where callers branch on the kind of failure, a component declares an enum
// and returns `TypedError<Kind>` (see below); it converts to `Error` when it
// flows into code that only reports.
//
// Exceptions never cross component edges; an invariant that the code itself
// guarantees is checked with `util::fatal` instead (fatal.h).

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace util {

class Error {
 public:
  explicit Error(std::string message) { chain_.push_back(std::move(message)); }

  template <class... Args>
  static Error format(fmt::format_string<Args...> f, Args&&... args) {
    return Error(fmt::format(f, std::forward<Args>(args)...));
  }

  // An error from the operating system: "<what>: <strerror(err)>".
  static Error from_errno(std::string_view what, int err);

  // Wraps the error in one more layer of context (it becomes the message).
  Error& context(std::string text) & {
    chain_.insert(chain_.begin(), std::move(text));
    return *this;
  }
  Error&& context(std::string text) && { return std::move(context(std::move(text))); }

  // The outermost text: the last context added, or the original message.
  std::string_view message() const { return chain_.front(); }
  std::string_view root_cause() const { return chain_.back(); }
  // Outermost first, root cause last; never empty.
  std::span<const std::string> chain() const { return chain_; }
  // errno of the failed system call at the root, when there was one.
  std::optional<int> os_error() const { return os_error_; }

  // The message followed by its chain of causes: "outer: inner: root".
  std::string to_string() const;

  bool operator==(const Error&) const = default;

 private:
  std::vector<std::string> chain_;
  std::optional<int> os_error_;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }

template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> f, Args&&... args) {
  return std::unexpected(Error::format(f, std::forward<Args>(args)...));
}

inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

// An error whose kind callers branch on. Components declare their own enum:
//
//   enum class DbErrorKind { NotFound, Busy, Corrupt };
//   using DbError = util::TypedError<DbErrorKind>;
//   std::expected<Row, DbError> find(...);
//   if (!row && row.error().kind == DbErrorKind::NotFound) ...
template <class Kind>
struct TypedError {
  Kind kind;
  Error error;

  TypedError(Kind k, Error e) : kind(k), error(std::move(e)) {}
  TypedError(Kind k, std::string message) : kind(k), error(std::move(message)) {}

  TypedError& context(std::string text) & {
    error.context(std::move(text));
    return *this;
  }
  TypedError&& context(std::string text) && { return std::move(context(std::move(text))); }

  std::string_view message() const { return error.message(); }
  std::string to_string() const { return error.to_string(); }

  operator Error() const& { return error; }
  operator Error() && { return std::move(error); }

  bool operator==(const TypedError&) const = default;
};

// Adds context to the error of a result, leaving a success untouched.
template <class T, class E>
std::expected<T, E> with_context(std::expected<T, E>&& result, std::string text) {
  if (!result) result.error().context(std::move(text));
  return std::move(result);
}

}  // namespace util

template <>
struct fmt::formatter<util::Error> : fmt::formatter<std::string_view> {
  auto format(const util::Error& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};

template <class Kind>
struct fmt::formatter<util::TypedError<Kind>> : fmt::formatter<std::string_view> {
  auto format(const util::TypedError<Kind>& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};

// QZ_TRY(expr): evaluates a result; on failure returns its error from the
// enclosing function, otherwise yields the value (nothing for a void result).
#define QZ_TRY(expr)                                              \
  ({                                                              \
    auto&& qz_try_result_ = (expr);                               \
    if (!qz_try_result_) [[unlikely]]                             \
      return ::std::unexpected(std::move(qz_try_result_).error()); \
    *std::move(qz_try_result_);                                   \
  })

// QZ_TRY_CONTEXT(expr, fmt, args...): as QZ_TRY, adding a formatted context.
#define QZ_TRY_CONTEXT(expr, ...)                                                         \
  ({                                                                                      \
    auto&& qz_try_result_ = (expr);                                                       \
    if (!qz_try_result_) [[unlikely]]                                                     \
      return ::std::unexpected(std::move(qz_try_result_).error().context(fmt::format(__VA_ARGS__))); \
    *std::move(qz_try_result_);                                                           \
  })

// QZ_CO_TRY(expr): QZ_TRY for coroutines returning a result.
#define QZ_CO_TRY(expr)                                              \
  ({                                                                 \
    auto&& qz_try_result_ = (expr);                                  \
    if (!qz_try_result_) [[unlikely]]                                \
      co_return ::std::unexpected(std::move(qz_try_result_).error()); \
    *std::move(qz_try_result_);                                      \
  })
