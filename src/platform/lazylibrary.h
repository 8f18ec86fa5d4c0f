#pragma once

#include <atomic>
#include <mutex>

namespace velmora {

// A shared library opened on the first call into it instead of at start: for libraries that,
// with what they depend on, cost the start more than the few features that use them are worth
// there. The program calls the library's functions as usual; one file defines each function it
// uses, under the library's own name, and passes the call on (VELMORA_LAZY_FUNCTION). A library
// that cannot be opened, or lacks a function, ends the program, as a missing library would have
// at start.
class LazyLibrary {
public:
    explicit constexpr LazyLibrary(const char *soname) : m_soname(soname) {}
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // The function's address in the library, opening it first if need be.
    void *resolve(const char *name);
    // Whether it has been opened in this process.
    bool isLoaded() const { return m_loaded.load(); }

private:
    void *handle();

    const char *m_soname;
    std::once_flag m_opened;
    void *m_handle = nullptr;
    std::atomic<bool> m_loaded{false};
};

} // namespace velmora

// Defines the library function `name` to look its real one up once, on its first call.
#define VELMORA_LAZY_FUNCTION(library, result, name, parameters, arguments)                                            \
    extern "C" result name parameters {                                                                                \
        static const auto real = reinterpret_cast<decltype(&(name))>((library).resolve(#name));                        \
        return real arguments;                                                                                         \
    }
