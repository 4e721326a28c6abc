#pragma once
// The one place that names the coroutine header. Code uses std::coroutine_handle,
// std::suspend_always and friends as usual and includes this instead of
// <coroutine>.
//
// The web build's C++ library (libc++ 14, emscripten 3.1.6) ships only
// <experimental/coroutine>. Its compiler then takes the promise machinery from
// std::experimental (and warns that this is deprecated: the web build turns
// -Wdeprecated-experimental-coroutine off); naming the handle and awaiter
// types in std as well gives both compilers one spelling. This goes once the
// web toolchain has <coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {  // NOLINT(cert-dcl58-cpp): bridging to the same library's own types
template <class Promise = void>
using coroutine_handle = experimental::coroutine_handle<Promise>;
using experimental::noop_coroutine;
using experimental::noop_coroutine_handle;
using experimental::suspend_always;
using experimental::suspend_never;
}  // namespace std
#endif
