/*
 * Defines functions under FFmpeg's own names at global scope and ties each one to an entry in a
 * table of four lazily opened libraries. Code that includes FFmpeg's headers and calls, say,
 * av_read_frame lands in the definition made here, which goes through the table entry named beside
 * it. That table is the only state: the forwarding functions and isLoaded() share it, and there is
 * one for the whole process. No set-up call has to come before the first use.
 */
#include "platform/ffmpeglibraries.h"

#include "platform/lazylibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <array>

namespace velmora {

namespace {

// The values are indexes into g_libraries, from Util as 0 to Resample as 3, so this order and the
// order of the table must stay the same. The enum is unscoped so that a value converts to an index
// by itself. Swapping two entries in one place only would still compile, but functions would then
// be looked up in the wrong library.
enum Library { Util, Codec, Format, Resample };

// Joins string literals into a library's file name: with a major version of 59, "avutil" becomes
// "libavutil.so.59". AV_STRINGIFY is needed because a plain # here would give the text
// LIBAVUTIL_VERSION_MAJOR instead of its number. The major version belongs in the name because
// FFmpeg raises it when binary compatibility breaks, and callers use struct layouts from the
// headers they were compiled with. The constinit table below is built at compile time, so it is
// ready even for calls made by other static initializers.
#define VELMORA_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)
// The versions the program was built against.
constinit std::array<LazyLibrary, 4> g_libraries = {
    LazyLibrary(VELMORA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR)),
    LazyLibrary(VELMORA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR)),
    LazyLibrary(VELMORA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)),
    LazyLibrary(VELMORA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR))};
#undef VELMORA_SONAME

} // namespace

// Goes through the table and stops at the first library that reports being open, so one is enough:
// with only Util open the answer is true, although Codec, Format and Resample are not. It
// therefore does not tell whether a particular library is open.
bool FfmpegLibraries::isLoaded() {
    for (const LazyLibrary &library : g_libraries) {
        if (library.isLoaded())
            return true;
    }
    return false;
}

} // namespace velmora

// Parameters and arguments each come in their own parentheses, which keeps their commas from
// splitting the macro's arguments. The first list is the signature, the second the same names in
// the same order for the call passed on. The uses lie outside the namespace, where FFmpeg's
// headers declare these functions, so velmora names are written in full.
#define VELMORA_FFMPEG(library, result, name, parameters, arguments)                                                   \
    VELMORA_LAZY_FUNCTION(velmora::g_libraries[library], result, name, parameters, arguments)

// Each entry must repeat the header's declaration and name the library that really exports the
// function. The prefix does not settle that: av_frame_alloc is in Util, av_packet_alloc in Codec
// and av_read_frame in Format. Functions without parameters take (void) and (). Pointers to
// pointers are passed on as they are, so av_frame_free still clears the caller's pointer. A
// variadic function cannot be added this way, since its arguments cannot be listed. The entries
// are in alphabetical order, which only helps in finding them.
VELMORA_FFMPEG(velmora::Util, int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout *src),
               (dst, src))
VELMORA_FFMPEG(velmora::Util, void, av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels),
               (ch_layout, nb_channels))
VELMORA_FFMPEG(velmora::Util, void, av_channel_layout_uninit, (AVChannelLayout * channel_layout), (channel_layout))
VELMORA_FFMPEG(velmora::Format, int, av_find_best_stream,
               (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                const AVCodec **decoder_ret, int flags),
               (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
VELMORA_FFMPEG(velmora::Util, AVFrame *, av_frame_alloc, (void), ())
VELMORA_FFMPEG(velmora::Util, void, av_frame_free, (AVFrame * *frame), (frame))
VELMORA_FFMPEG(velmora::Util, int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
VELMORA_FFMPEG(velmora::Util, int, av_frame_make_writable, (AVFrame * frame), (frame))
VELMORA_FFMPEG(velmora::Util, void, av_frame_unref, (AVFrame * frame), (frame))
VELMORA_FFMPEG(velmora::Util, int, av_opt_set_double, (void *obj, const char *name, double val, int search_flags),
               (obj, name, val, search_flags))
VELMORA_FFMPEG(velmora::Codec, AVPacket *, av_packet_alloc, (void), ())
VELMORA_FFMPEG(velmora::Codec, void, av_packet_free, (AVPacket * *pkt), (pkt))
VELMORA_FFMPEG(velmora::Codec, void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst),
               (pkt, tb_src, tb_dst))
VELMORA_FFMPEG(velmora::Codec, void, av_packet_unref, (AVPacket * pkt), (pkt))
VELMORA_FFMPEG(velmora::Format, int, av_read_frame, (AVFormatContext * s, AVPacket *pkt), (s, pkt))
VELMORA_FFMPEG(velmora::Util, int64_t, av_rescale_rnd, (int64_t a, int64_t b, int64_t c, enum AVRounding rnd),
               (a, b, c, rnd))
VELMORA_FFMPEG(velmora::Format, int, av_seek_frame,
               (AVFormatContext * s, int stream_index, int64_t timestamp, int flags),
               (s, stream_index, timestamp, flags))
VELMORA_FFMPEG(velmora::Util, int, av_strerror, (int errnum, char *errbuf, size_t errbuf_size),
               (errnum, errbuf, errbuf_size))
VELMORA_FFMPEG(velmora::Format, int, av_write_frame, (AVFormatContext * s, AVPacket *pkt), (s, pkt))
VELMORA_FFMPEG(velmora::Format, int, av_write_trailer, (AVFormatContext * s), (s))
VELMORA_FFMPEG(velmora::Codec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
VELMORA_FFMPEG(velmora::Codec, const AVCodec *, avcodec_find_encoder, (enum AVCodecID id), (id))
VELMORA_FFMPEG(velmora::Codec, void, avcodec_flush_buffers, (AVCodecContext * avctx), (avctx))
VELMORA_FFMPEG(velmora::Codec, void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
VELMORA_FFMPEG(velmora::Codec, int, avcodec_open2,
               (AVCodecContext * avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
VELMORA_FFMPEG(velmora::Codec, int, avcodec_parameters_from_context,
               (AVCodecParameters * par, const AVCodecContext *codec), (par, codec))
VELMORA_FFMPEG(velmora::Codec, int, avcodec_parameters_to_context,
               (AVCodecContext * codec, const AVCodecParameters *par), (codec, par))
VELMORA_FFMPEG(velmora::Codec, int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame *frame), (avctx, frame))
VELMORA_FFMPEG(velmora::Codec, int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket *avpkt), (avctx, avpkt))
VELMORA_FFMPEG(velmora::Codec, int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame *frame), (avctx, frame))
VELMORA_FFMPEG(velmora::Codec, int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket *avpkt),
               (avctx, avpkt))
VELMORA_FFMPEG(velmora::Format, int, avformat_alloc_output_context2,
               (AVFormatContext * *ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename),
               (ctx, oformat, format_name, filename))
VELMORA_FFMPEG(velmora::Format, void, avformat_close_input, (AVFormatContext * *s), (s))
VELMORA_FFMPEG(velmora::Format, int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary **options),
               (ic, options))
VELMORA_FFMPEG(velmora::Format, void, avformat_free_context, (AVFormatContext * s), (s))
VELMORA_FFMPEG(velmora::Format, AVStream *, avformat_new_stream, (AVFormatContext * s, const AVCodec *c), (s, c))
VELMORA_FFMPEG(velmora::Format, int, avformat_open_input,
               (AVFormatContext * *ps, const char *url, const AVInputFormat *fmt, AVDictionary **options),
               (ps, url, fmt, options))
VELMORA_FFMPEG(velmora::Format, int, avformat_write_header, (AVFormatContext * s, AVDictionary **options), (s, options))
VELMORA_FFMPEG(velmora::Format, int, avio_closep, (AVIOContext * *s), (s))
VELMORA_FFMPEG(velmora::Format, int, avio_open, (AVIOContext * *s, const char *url, int flags), (s, url, flags))
VELMORA_FFMPEG(velmora::Resample, int, swr_alloc_set_opts2,
               (struct SwrContext * *ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt,
                int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt,
                int in_sample_rate, int log_offset, void *log_ctx),
               (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate,
                log_offset, log_ctx))
VELMORA_FFMPEG(velmora::Resample, int, swr_convert,
               (struct SwrContext * s, uint8_t **out, int out_count, const uint8_t **in, int in_count),
               (s, out, out_count, in, in_count))
VELMORA_FFMPEG(velmora::Resample, void, swr_free, (struct SwrContext * *s), (s))
VELMORA_FFMPEG(velmora::Resample, int64_t, swr_get_delay, (struct SwrContext * s, int64_t base), (s, base))
VELMORA_FFMPEG(velmora::Resample, int, swr_get_out_samples, (struct SwrContext * s, int in_samples), (s, in_samples))
VELMORA_FFMPEG(velmora::Resample, int, swr_init, (struct SwrContext * s), (s))

#undef VELMORA_FFMPEG
