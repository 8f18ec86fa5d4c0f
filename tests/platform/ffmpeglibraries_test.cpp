/*
 * Checks that FFmpeg is opened by the first call into it and not at program start, by looking at
 * what is mapped before and after some libavutil calls.
 */
#include "platform/ffmpeglibraries.h"

#include "childcase.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

using namespace velmora;

// Alone in its program: nothing else may touch FFmpeg before it.
TEST(FfmpegLibraries, OpenOnTheFirstCallAndPassItOn) {
    EXPECT_FALSE(FfmpegLibraries::isLoaded());
    EXPECT_FALSE(test::isMapped("libavutil.so")) << "the program starts without FFmpeg";
    EXPECT_FALSE(test::isMapped("libavcodec.so"));

    AVChannelLayout layout{};
    av_channel_layout_default(&layout, 2);
    EXPECT_EQ(layout.nb_channels, 2);
    AVFrame *frame = av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    frame->format = 1; // 16-bit samples
    frame->nb_samples = 64;
    ASSERT_EQ(av_channel_layout_copy(&frame->ch_layout, &layout), 0);
    // The buffer size follows from format, sample count and channel layout, so all three are set
    // before this call.
    EXPECT_EQ(av_frame_get_buffer(frame, 0), 0);
    EXPECT_NE(frame->data[0], nullptr);
    // Also nulls the pointer, which the next line relies on.
    av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    av_channel_layout_uninit(&layout);

    EXPECT_TRUE(FfmpegLibraries::isLoaded());
    EXPECT_TRUE(test::isMapped("libavutil.so"));
    EXPECT_FALSE(test::isMapped("libavformat.so")) << "each library opens when first needed";
}
