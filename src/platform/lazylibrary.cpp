/*
 * Opens a shared library once, on the first lookup, and finds functions in it by name; either
 * failure is logged and aborts, so resolve() never returns null.
 */
#include "platform/lazylibrary.h"

#include "core/log.h"

#include <cstdlib>
#include <dlfcn.h>

namespace velmora {

void *LazyLibrary::handle() {
    std::call_once(m_opened, [this] {
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            // Installed with the program: without it the feature cannot work at all.
            Log::app().fault("Cannot open %{public}s: %{public}s", {m_soname, dlerror()});
            std::abort();
        }
        // Reached only after a successful open; other first callers wait in call_once meanwhile.
        m_loaded = true;
    });
    return m_handle;
}

void *LazyLibrary::resolve(const char *name) {
    void *symbol = dlsym(handle(), name);
    if (!symbol) {
        Log::app().fault("%{public}s has no %{public}s", {m_soname, name});
        std::abort();
    }
    return symbol;
}

} // namespace velmora
