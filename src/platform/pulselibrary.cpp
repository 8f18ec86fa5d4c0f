// PulseAudio's client library, opened on the first call into it instead of at start: only
// muting the output while dictating asks the sound server anything from the program itself. The
// program calls its functions as usual; each one it uses is defined here and passes the call on.

#include "platform/lazylibrary.h"

#include <pulse/pulseaudio.h>

namespace velmora {

namespace {
constinit LazyLibrary g_pulse("libpulse.so.0");
} // namespace

} // namespace velmora

VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_mainloop *, pa_mainloop_new, (void), ())
VELMORA_LAZY_FUNCTION(velmora::g_pulse, void, pa_mainloop_free, (pa_mainloop * m), (m))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_mainloop_api *, pa_mainloop_get_api, (pa_mainloop * m), (m))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, int, pa_mainloop_prepare, (pa_mainloop * m, int timeout), (m, timeout))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, int, pa_mainloop_poll, (pa_mainloop * m), (m))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, int, pa_mainloop_dispatch, (pa_mainloop * m), (m))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_context *, pa_context_new, (pa_mainloop_api * mainloop, const char *name),
                      (mainloop, name))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, int, pa_context_connect,
                      (pa_context * c, const char *server, pa_context_flags_t flags, const pa_spawn_api *api),
                      (c, server, flags, api))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, void, pa_context_disconnect, (pa_context * c), (c))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, void, pa_context_unref, (pa_context * c), (c))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_context_state_t, pa_context_get_state, (const pa_context *c), (c))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_operation *, pa_context_get_server_info,
                      (pa_context * c, pa_server_info_cb_t cb, void *userdata), (c, cb, userdata))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_operation *, pa_context_get_sink_info_by_name,
                      (pa_context * c, const char *name, pa_sink_info_cb_t cb, void *userdata), (c, name, cb, userdata))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_operation *, pa_context_set_sink_mute_by_name,
                      (pa_context * c, const char *name, int mute, pa_context_success_cb_t cb, void *userdata),
                      (c, name, mute, cb, userdata))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, pa_operation_state_t, pa_operation_get_state, (const pa_operation *o), (o))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, void, pa_operation_cancel, (pa_operation * o), (o))
VELMORA_LAZY_FUNCTION(velmora::g_pulse, void, pa_operation_unref, (pa_operation * o), (o))
