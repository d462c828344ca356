#pragma once
// A non-owning reference to a callable (a lambda, a functor or a function),
// cheap to pass by value. The callable must outlive every call made through
// the reference.

#include <type_traits>
#include <utility>

namespace layout_engine {

template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
 public:
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && !std::is_function_v<std::remove_reference_t<F>> &&
             std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& f)  // NOLINT: implicit by design, like a function pointer
      : call_([](Target target, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(target.object))(std::forward<Args>(args)...);
        }) {
    target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
  }

  FunctionRef(R (*function)(Args...))  // NOLINT: implicit by design
      : call_([](Target target, Args... args) -> R { return target.function(std::forward<Args>(args)...); }) {
    target_.function = function;
  }

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  union Target {
    void* object;
    R (*function)(Args...);
  };
  Target target_;
  R (*call_)(Target, Args...);
};

}  // namespace layout_engine
