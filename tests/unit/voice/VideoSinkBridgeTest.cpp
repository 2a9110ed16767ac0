/*
 * Tests VideoSinkBridge, which accepts VideoFrameView pictures on any thread, keeps the newest as
 * a BGRA QVideoFrame, and passes it to its QVideoSink through the event loop. Pictures that arrive
 * before the loop runs give one update, carrying the newest. A queued delivery is dropped once the
 * bridge is gone, and pictures still update latestFrame after the sink is gone.
 */
#include "voice/media/VideoSinkBridge.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QVideoSink>
#include <array>
#include <gtest/gtest.h>
#include <thread>

using namespace parlino::voice::media;

namespace {

// A 3x2 picture with padded rows whose pixels are all `value`.
struct Picture
{
    // Rows are 16 bytes, but only 12 are pixels (3 pixels of 4 bytes), so the copy must follow the
    // stride.
    static constexpr int kStride = 16;
    std::array<std::uint8_t, kStride * 2> bytes{};

    explicit Picture(std::uint8_t value)
    {
        for (int y = 0; y < 2; ++y) {
            for (int i = 0; i < 12; ++i)
                bytes[static_cast<std::size_t>(y * kStride + i)] = value;
        }
    }
    // Width, height, stride, data and a timestamp that must come out as the frame's startTime.
    VideoFrameView view() const { return {3, 2, kStride, bytes.data(), 42}; }
};

std::uint8_t firstByte(QVideoFrame frame)
{
    if (!frame.map(QVideoFrame::ReadOnly))
        return 0;
    // Reads the last pixel byte of the second row; returns 0 when the frame cannot be mapped.
    const std::uint8_t value = frame.bits(0)[frame.bytesPerLine(0) + 11];
    frame.unmap();
    return value;
}

TEST(VideoSinkBridgeTest, PicturesFromAnotherThreadReachTheSinkOnItsOwnThreadLatestFirst)
{
    QVideoSink sink;
    QSignalSpy changed(&sink, &QVideoSink::videoFrameChanged);
    VideoSinkBridge bridge(&sink);
    const Picture first(10);
    const Picture second(200);
    std::thread decoder([&] {
        bridge.onVideoFrame(first.view());
        bridge.onVideoFrame(second.view());
    });
    decoder.join();
    // Nothing is emitted on the decoder thread; the update waits until the event loop runs.
    EXPECT_EQ(changed.count(), 0);

    QCoreApplication::processEvents();
    // The two pictures were delivered once, as the newer one.
    ASSERT_EQ(changed.count(), 1);
    const QVideoFrame shown = sink.videoFrame();
    EXPECT_EQ(shown.size(), QSize(3, 2));
    EXPECT_EQ(shown.pixelFormat(), QVideoFrameFormat::Format_BGRA8888);
    EXPECT_EQ(firstByte(shown), 200);
    EXPECT_EQ(shown.startTime(), 42);

    bridge.onVideoFrame(first.view());
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(firstByte(sink.videoFrame()), 10);
}

TEST(VideoSinkBridgeTest, PicturesAfterTheSinkOrBridgeIsGoneAreDropped)
{
    auto sink = std::make_unique<QVideoSink>();
    auto bridge = std::make_unique<VideoSinkBridge>(sink.get());
    const Picture picture(7);
    bridge->onVideoFrame(picture.view());
    // The delivery is queued; the bridge goes before it runs.
    bridge.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sink->videoFrame().isValid());

    bridge = std::make_unique<VideoSinkBridge>(sink.get());
    sink.reset();
    bridge->onVideoFrame(picture.view());
    QCoreApplication::processEvents();
    EXPECT_EQ(bridge->latestFrame().size(), QSize(3, 2));
    // Empty pictures are ignored.
    bridge->onVideoFrame({0, 0, 0, nullptr, 0});
    EXPECT_EQ(bridge->latestFrame().size(), QSize(3, 2));
}

} // namespace
