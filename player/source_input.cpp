#include "player/source_input.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "platform/text_encoding.h"

namespace {

// How often a waiting caller asks the interrupt callback: a stop is seen within this.
constexpr auto askEvery = std::chrono::milliseconds(10);
// FFmpeg's buffer, and the most one call hands over.
constexpr int contextBufferSize = 64 * 1024;
constexpr int largestRead = 1024 * 1024;
// The file's own buffer: what one system call may read.
constexpr std::size_t fileBufferSize = 256 * 1024;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What one system call brings, at most `size` bytes. Filling the whole request would hold
// back the last bytes a slow writer sent until more came.
int readSome(std::filebuf& file, std::vector<std::uint8_t>& into, int size) {
    using Traits = std::filebuf::traits_type;
    if (Traits::eq_int_type(file.sgetc(), Traits::eof())) return AVERROR_EOF;
    const std::streamsize buffered = std::max<std::streamsize>(file.in_avail(), 1);
    into.resize(static_cast<std::size_t>(std::min<std::streamsize>(buffered, size)));
    const std::streamsize got =
        file.sgetn(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    if (got <= 0) return AVERROR_EOF;
    into.resize(static_cast<std::size_t>(got));
    return static_cast<int>(got);
}

}  // namespace

struct SourceInput::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;  // the caller's side is gone: the worker ends after its call
    // Calls are numbered; call 1 opens the file and is the worker's from the start. `asked`
    // is the newest call, `taken` the one the worker is in (or was in last), `answered` the
    // last one whose answer is here.
    std::uint64_t asked = 1;
    std::uint64_t taken = 1;
    std::uint64_t answered = 0;
    bool busy = true;
    std::int64_t busySinceMs = nowMs();
    std::int64_t offset = 0;  // the read asked for
    int size = 0;
    int result = 0;  // the answer: bytes read, or an FFmpeg error
    std::vector<std::uint8_t> data;
    std::int64_t fileSize = -1;  // found by the opening call
};

void SourceInput::work(std::shared_ptr<Shared> shared, const std::string& utf8Path) {
    std::vector<char> fileBuffer(fileBufferSize);
    std::filebuf file;
    file.pubsetbuf(fileBuffer.data(), static_cast<std::streamsize>(fileBuffer.size()));
    int result = AVERROR(ENOENT);
    std::int64_t fileSize = -1;
    try {
        if (file.open(kalo::pathFromUtf8(utf8Path), std::ios::in | std::ios::binary)) {
            result = 0;
            // A FIFO cannot be moved in: its size stays unknown.
            const auto end = file.pubseekoff(0, std::ios::end, std::ios::in);
            if (end != std::filebuf::pos_type(std::filebuf::off_type(-1)) &&
                file.pubseekpos(0, std::ios::in) == std::filebuf::pos_type(0)) {
                fileSize = static_cast<std::int64_t>(std::streamoff(end));
            }
        }
    } catch (const std::exception&) {
        result = AVERROR(EINVAL);  // a path that is not UTF-8
    }

    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->busy = false;
    shared->result = result;
    shared->fileSize = fileSize;
    shared->answered = 1;
    shared->changed.notify_all();
    if (result < 0) return;

    std::int64_t position = 0;  // -1: unknown after a failed move
    std::vector<std::uint8_t> got;
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->closed || shared->asked > shared->taken; });
        if (shared->closed) return;
        const std::int64_t offset = shared->offset;
        const int size = shared->size;
        shared->taken = shared->asked;
        shared->busy = true;
        shared->busySinceMs = nowMs();
        lock.unlock();

        if (fileSize >= 0 && offset != position) {
            const auto moved = file.pubseekpos(offset, std::ios::in);
            position = moved == std::filebuf::pos_type(offset) ? offset : -1;
        }
        // Without a size the file is read on from where it is, whatever was asked: bytes a
        // FIFO gave to a call nobody waited for any more are gone.
        result = position < 0 ? AVERROR(EIO) : readSome(file, got, size);
        if (result > 0) position += result;

        lock.lock();
        shared->busy = false;
        if (shared->closed) return;
        shared->answered = shared->taken;
        shared->result = result;
        shared->data.swap(got);
        shared->changed.notify_all();
    }
}

std::unique_ptr<SourceInput> SourceInput::open(const std::string& utf8Path, AVIOInterruptCB interrupt,
                                               std::uint32_t patienceMs) {
    auto shared = std::make_shared<Shared>();
    try {
        std::thread(work, shared, utf8Path).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::unique_ptr<SourceInput> input(new SourceInput(shared, interrupt, patienceMs));
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (input->await(lock, 1, nullptr) < 0) return nullptr;
        input->size_ = shared->fileSize;
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(contextBufferSize));
    if (!buffer) return nullptr;
    input->context_ = avio_alloc_context(buffer, contextBufferSize, 0, input.get(), &SourceInput::readPacket, nullptr,
                                         input->size_ >= 0 ? &SourceInput::seekTo : nullptr);
    if (!input->context_) {
        av_free(buffer);
        return nullptr;
    }
    return input;
}

SourceInput::SourceInput(std::shared_ptr<Shared> shared, AVIOInterruptCB interrupt, std::uint32_t patienceMs)
    : shared_(std::move(shared)), interrupt_(interrupt), patienceMs_(patienceMs) {}

SourceInput::~SourceInput() {
    if (context_) {
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closed = true;
    shared_->changed.notify_all();
}

int SourceInput::call(std::int64_t offset, int size, std::uint8_t* into) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->offset = offset;
    shared_->size = size;
    const std::uint64_t id = ++shared_->asked;
    shared_->changed.notify_all();
    return await(lock, id, into);
}

int SourceInput::await(std::unique_lock<std::mutex>& lock, std::uint64_t id, std::uint8_t* into) {
    const std::int64_t askedAtMs = nowMs();
    waiting_ = true;
    while (shared_->answered != id) {
        // A worker still in an earlier call (one given up on) has been stuck since it began.
        const std::int64_t stuckSinceMs = shared_->busy ? shared_->busySinceMs : askedAtMs;
        if (giveUp(stuckSinceMs)) {
            // Not taken yet: withdrawn, so the worker does not read for nobody.
            if (shared_->taken < id) shared_->asked = shared_->taken;
            waiting_ = false;
            return AVERROR_EXIT;
        }
        shared_->changed.wait_for(lock, askEvery);
    }
    waiting_ = false;
    const int result = shared_->result;
    if (result > 0 && into) std::memcpy(into, shared_->data.data(), static_cast<std::size_t>(result));
    return result;
}

bool SourceInput::giveUp(std::int64_t stuckSinceMs) const {
    if (interrupt_.callback && interrupt_.callback(interrupt_.opaque)) return true;
    const std::uint32_t patience = patienceMs_;
    return patience > 0 && nowMs() - stuckSinceMs >= static_cast<std::int64_t>(patience);
}

int SourceInput::readPacket(void* self, std::uint8_t* buffer, int size) {
    auto* input = static_cast<SourceInput*>(self);
    const int result = input->call(input->position_, std::min(size, largestRead), buffer);
    if (result > 0) input->position_ += result;
    return result;
}

std::int64_t SourceInput::seekTo(void* self, std::int64_t offset, int whence) {
    auto* input = static_cast<SourceInput*>(self);
    std::int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return input->size_;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = input->position_ + offset;
        break;
    case SEEK_END:
        target = input->size_ + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    input->position_ = target;
    return target;
}
