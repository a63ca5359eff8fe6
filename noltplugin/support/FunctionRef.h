// A non-owning reference to something callable, for functions that call back while they run and
// keep nothing afterwards (walkDirectory()). It is two pointers, costs one indirect call and never
// allocates. The callable must outlive every call through the reference: pass a lambda or a
// function directly as the argument, never keep a reference to a temporary.
#ifndef NOLTPLUGIN_SUPPORT_FUNCTIONREF_H
#define NOLTPLUGIN_SUPPORT_FUNCTIONREF_H

#include <memory>
#include <type_traits>
#include <utility>

namespace nolt {
namespace util {

template <typename Signature>
class FunctionRef;

template <typename Result, typename... Arguments>
class FunctionRef<Result(Arguments...)> {
  public:
    // Any object that can be called with the arguments (a lambda, a std::function, a functor).
    template <typename Callable,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef> &&
                                          !std::is_function_v<std::remove_reference_t<Callable>> &&
                                          std::is_invocable_r_v<Result, Callable&, Arguments...>>>
    FunctionRef(Callable&& callable) noexcept  // NOLINT: converts like a function argument
        : m_target(targetOf(std::addressof(callable))),
          m_call(&callObject<std::remove_reference_t<Callable>>) {}

    // A plain function; calling a reference made from a null function throws nothing of its own
    // and must not be done: callers check for null first.
    FunctionRef(Result (*function)(Arguments...)) noexcept  // NOLINT: as above
        : m_function(function), m_call(&callFunction) {}

    Result operator()(Arguments... arguments) const {
        return m_call(*this, std::forward<Arguments>(arguments)...);
    }

  private:
    template <typename Object>
    static void* targetOf(Object* object) noexcept {
        return const_cast<void*>(static_cast<const volatile void*>(object));
    }

    template <typename Object>
    static Result callObject(const FunctionRef& self, Arguments... arguments) {
        return static_cast<Result>(
            (*static_cast<Object*>(self.m_target))(std::forward<Arguments>(arguments)...));
    }

    static Result callFunction(const FunctionRef& self, Arguments... arguments) {
        return static_cast<Result>(self.m_function(std::forward<Arguments>(arguments)...));
    }

    union {
        void* m_target;
        Result (*m_function)(Arguments...);
    };
    Result (*m_call)(const FunctionRef&, Arguments...);
};

}  // namespace util
}  // namespace nolt

#endif
