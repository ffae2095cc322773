// Sources that stop answering (a FIFO nobody writes to, a writer that stalls): opening one
// gives up instead of hanging, and closing the preview or opening another file does not
// wait for the source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <string>
#include <thread>

#include "child_process.h"
#include "clip_factory.h"
#include "engine_support.h"
#include "player/ffmpeg_helper.h"
#include "scratch_folder.h"
#include "time_scale.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kalo::test::clip;

// The product's promise for closing, opening another file and quitting.
std::chrono::milliseconds promptLimit() { return kalo::test::scaledLimit(std::chrono::milliseconds(1000)); }

// A FIFO at `path` whose writer sends `bytes` and then keeps it open without writing more,
// until the object goes. With no bytes nobody ever writes. Whatever the test did, the object
// leaves nobody blocked on the FIFO: neither its own writer nor a reader waiting in its open.
class StalledFifo {
public:
    StalledFifo(fs::path path, std::string bytes) : path_(std::move(path)) {
        std::signal(SIGPIPE, SIG_IGN);  // a reader that goes early is the writer's error, not its end
        created_ = mkfifo(path_.c_str(), 0600) == 0;
        if (!created_ || bytes.empty()) return;
        writer_ = std::thread([this, bytes = std::move(bytes)] {
            fd_ = open(path_.c_str(), O_WRONLY);
            for (std::size_t done = 0; fd_ >= 0 && done < bytes.size() && !leaving_;) {
                const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
                sent_ = done == bytes.size();
            }
            finished_ = true;
        });
    }
    ~StalledFifo() {
        leaving_ = true;
        // A reader or writer still waiting in its open meets a partner and goes on; a writer
        // still sending has its bytes taken.
        const int partner = open(path_.c_str(), (writer_.joinable() ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        if (writer_.joinable()) {
            char sink[4096];
            while (!finished_) {
                if (partner < 0 || read(partner, sink, sizeof sink) <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            writer_.join();
        }
        if (fd_ >= 0) close(fd_);  // a reader's next read ends the file
        if (partner >= 0) close(partner);
    }
    bool created() const { return created_; }
    const fs::path& path() const { return path_; }
    // Everything was written and the reader has taken it all out of the pipe.
    bool drained() const {
        int unread = 0;
        return sent_ && ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0;
    }

private:
    fs::path path_;
    bool created_ = false;
    std::thread writer_;
    std::atomic<int> fd_{-1};
    std::atomic<bool> sent_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> leaving_{false};
};

TEST(StalledSource, FifoNobodyWritesToIsGivenUpAndWaitsForNothingAfter) {
    kalo::test::ScratchFolder work;
    StalledFifo fifo(work / "nobody.mkv", "");
    ASSERT_TRUE(fifo.created());
    FFmpegHelper engine;
    engine.setSourceStallMs(300);  // the default is seconds
    // The open waits for a writer in the operating system; it is given up by the bound.
    EXPECT_EQ(engine.open(fifo.path().string(), nullptr), FFmpegHelper::openFailed);
    EXPECT_FALSE(engine.opened());
    EXPECT_FALSE(engine.holdings().sourceInput);

    // The call still waiting for a writer holds nobody up.
    const auto start = Clock::now();
    engine.release();
    ASSERT_EQ(engine.open(clip("count250.mp4").string(), nullptr), 0);
    EXPECT_LT(Clock::now() - start, promptLimit());
    EXPECT_TRUE(enginetest::waitUntil([&] { return engine.pictureReady(); }));
}

TEST(StalledSource, ClosingOrOpeningAnotherDoesNotWaitForAStalledWriter) {
    const std::string clipBytes = kalo::test::readFile(clip("count250.mkv"));
    ASSERT_FALSE(clipBytes.empty());
    enum class Then { Release, OpenAnother };
    for (const Then then : {Then::Release, Then::OpenAnother}) {
        SCOPED_TRACE(then == Then::Release ? "release" : "open another");
        kalo::test::ScratchFolder work;
        StalledFifo fifo(work / "stalled.mkv", clipBytes.substr(0, clipBytes.size() * 6 / 10));
        ASSERT_TRUE(fifo.created());
        FFmpegHelper engine;
        engine.setSourceStallMs(enginetest::engineWaitMs);  // the open's bound plays no part here
        engine.setPacing(false);
        ASSERT_EQ(engine.open(fifo.path().string(), nullptr), 0);

        // Everything sent was read and shown; the reader waits for more that never comes.
        ASSERT_TRUE(
            enginetest::waitUntil([&] { return fifo.drained() && engine.pictureReady() && engine.sourceWaiting(); }));
        EXPECT_FALSE(engine.ended());

        const auto start = Clock::now();
        if (then == Then::Release) {
            engine.release();
            EXPECT_FALSE(engine.opened());
        } else {
            ASSERT_EQ(engine.open(clip("count250.mp4").string(), nullptr), 0);
        }
        EXPECT_LT(Clock::now() - start, promptLimit());
        EXPECT_EQ(!engine.holdings().readerThread, then == Then::Release);
    }
}

}  // namespace
