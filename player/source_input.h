#pragma once
// The bytes of the preview's source, read on a thread of their own.
//
// FFmpeg's own file reading waits inside the operating system when a source stops
// answering (a FIFO nobody writes to, a share whose server went away): its interrupt
// callback is never asked there, so the thread that reads cannot be joined, and whoever
// joins it (closing the preview, opening another file, quitting) waits with it. Here a
// worker thread makes every call that can block (opening the file, reading it) and the
// caller waits for its answer in short slices, asking the interrupt callback between them.
// A caller that gives up returns AVERROR_EXIT at once; the worker finishes its call alone,
// then goes and closes the file. A source that never answers again costs one parked thread
// and an open file, never a frozen window.
//
// One caller at a time (the engine reads from its reader thread, and from the main thread
// only while no reader runs). Moving in the file is bookkeeping on the caller's side; the
// worker moves to where each read asks to begin.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

class SourceInput {
public:
    // Opens `utf8Path` on a new worker, waiting for it like any read. Null when the file
    // cannot be opened or the wait was given up.
    static std::unique_ptr<SourceInput> open(const std::string& utf8Path, AVIOInterruptCB interrupt,
                                             std::uint32_t patienceMs);
    ~SourceInput();
    SourceInput(const SourceInput&) = delete;
    SourceInput& operator=(const SourceInput&) = delete;

    // What FFmpeg reads through (owned here; give it to the demuxer as its `pb`). Seekable
    // when the file is (not a FIFO).
    AVIOContext* context() const { return context_; }

    // A wait that holds the main thread must end even when nobody sets the stop: with a
    // patience, a wait also ends once the worker has spent that long in one call. 0: waits
    // end only by the interrupt callback (the reader thread, which a stop ends).
    void setPatience(std::uint32_t milliseconds) { patienceMs_ = milliseconds; }

    // Someone waits for the worker right now.
    bool waiting() const { return waiting_; }

private:
    struct Shared;

    SourceInput(std::shared_ptr<Shared> shared, AVIOInterruptCB interrupt, std::uint32_t patienceMs);
    // The worker: opens the file (call 1), then reads for one call after another until the
    // caller's side is gone.
    static void work(std::shared_ptr<Shared> shared, const std::string& utf8Path);
    // Asks the worker to read `size` bytes from `offset` into `into` and waits for it.
    int call(std::int64_t offset, int size, std::uint8_t* into);
    // Waits for the answer to call `id`: bytes read (copied into `into`), 0 for the opening,
    // an FFmpeg error, or AVERROR_EXIT when the wait was given up.
    int await(std::unique_lock<std::mutex>& lock, std::uint64_t id, std::uint8_t* into);
    // Ask the interrupt callback, and the patience against the worker's current call.
    bool giveUp(std::int64_t stuckSinceMs) const;

    static int readPacket(void* self, std::uint8_t* buffer, int size);
    static std::int64_t seekTo(void* self, std::int64_t offset, int whence);

    std::shared_ptr<Shared> shared_;
    AVIOInterruptCB interrupt_;
    std::atomic<std::uint32_t> patienceMs_;
    std::atomic<bool> waiting_{false};
    std::int64_t position_ = 0;  // where the next read begins
    std::int64_t size_ = -1;     // -1: unknown, and the file cannot be moved in
    AVIOContext* context_ = nullptr;
};
