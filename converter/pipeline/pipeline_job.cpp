#include "converter/pipeline/pipeline_job.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include "converter/console/console_log.h"
#include "converter/console/status_line.h"
#include "kalo/depth/face_model.h"
#include "converter/filters/display_fit.h"
#include "media/source_conditioning.h"
#include "converter/filters/video_filter_graph.h"
#include "converter/pipeline/audio_track.h"
#include "converter/pipeline/default_preset.h"
#include "converter/pipeline/depth_stages.h"
#include "converter/pipeline/encoder_stage.h"
#include "converter/pipeline/finish_estimate.h"
#include "converter/pipeline/media_input.h"
#include "converter/pipeline/output_container.h"
#include "converter/pipeline/output_file.h"
#include "converter/pipeline/output_muxer.h"
#include "converter/pipeline/picture_input.h"
#include "converter/pipeline/pipeline_control.h"
#include "converter/pipeline/pipeline_queues.h"
#include "converter/pipeline/reader_stage.h"
#include "converter/pipeline/stereo_marking.h"
#include "converter/pipeline/stop_interrupt.h"
#include "converter/pipeline/video_decoder.h"
#include "converter/pipeline/video_encoder.h"
#include "converter/pipeline/video_encoder_plan.h"
#include "platform/cpu_clock.h"
#include "platform/executable_path.h"
#include "platform/stop_requests.h"
#include "platform/text_encoding.h"

namespace kalo::converter {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStatusInterval = std::chrono::milliseconds(400);  // the status row changes at least twice a second
constexpr auto kPollInterval = std::chrono::milliseconds(40);
// A stop that comes once the whole input was read lets the last pictures through when they
// need no more than this: at the end of a run that is all they need, and a complete file
// beats a stopped one. Far more pictures still queued (a large picture, a slow filter) would
// keep the stop waiting for seconds, so then the stop takes effect as it would mid-run. The
// need is estimated from processor time (finish_estimate.h), once, when the stop comes.
constexpr double kFinishGraceSeconds = 0.3;

// Filters that turn the picture upright, as players would show it.
std::string uprightFilters(int clockwiseDegrees) {
    switch (clockwiseDegrees) {
    case 90:
        return "transpose=clock";
    case 180:
        return "hflip,vflip";
    case 270:
        return "transpose=cclock";
    default:
        return {};
    }
}

std::string joinFilters(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "," + second;
}

// libx264 and libx265 take 4:2:0 pictures of even sizes only: an odd width or height loses its last
// column or row, and the user is told so in one line.
bool trimToEvenSize(VideoFilterGraph& graph, const std::string& description, const VideoFormat& input,
                    std::string& error) {
    const VideoFormat out = graph.output();
    if (out.width % 2 == 0 && out.height % 2 == 0) return true;
    const int width = out.width & ~1;
    const int height = out.height & ~1;
    if (width < 2 || height < 2) return true;  // too small for anything: the encoder says so
    const std::string size = std::to_string(width) + ":" + std::to_string(height);
    if (!graph.configure(joinFilters(description, "crop=" + size + ":0:0"), input, error)) return false;
    consoleLog().message(kLogWarning, "The output pictures are " + std::to_string(out.width) + "x" +
                                          std::to_string(out.height) +
                                          ", but 4:2:0 video needs an even width and height: trimmed by one pixel to " +
                                          std::to_string(width) + "x" + std::to_string(height) + ".");
    return true;
}

// One line for the sound kept and one for each stream left out, so that a person whose
// film had several tracks knows which one the output carries.
void reportStreamsTaken(const AVFormatContext* input, const AVStream* video, const AVStream* audio) {
    const auto describe = [](const AVStream* stream) {
        std::string text =
            "stream #" + std::to_string(stream->index) + " (" + avcodec_get_name(stream->codecpar->codec_id);
        if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
            text += std::string(", ") + language->value;
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            char layout[64] = "";
            av_channel_layout_describe(&stream->codecpar->ch_layout, layout, sizeof layout);
            if (*layout) text += std::string(", ") + layout;
        }
        if (stream->disposition & AV_DISPOSITION_DEFAULT) text += ", default";
        return text + ")";
    };
    if (audio) consoleLog().message(kLogInfo, "Sound: " + describe(audio) + " kept");
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream == video || stream == audio) continue;
        const char* kind = "stream";
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            kind = "attached picture";
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            kind = "subtitles";
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            kind = "other sound";
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            kind = "other video";
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_DATA)
            kind = "data";
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_ATTACHMENT)
            kind = "attachment";
        consoleLog().message(kLogInfo, std::string("Left out: ") + kind + " " + describe(stream));
    }
}

// "20", "20.5": a -crf value as the user would write it.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

struct PipelineJob::Parts {
    explicit Parts(const std::function<int()>& stopRequests)
        : inputInterrupt(stopRequests, 1), outputInterrupt(stopRequests, 1) {}

    // A first stop ends a blocking read of the input at once. The output gives up only
    // while it is being set up: once the job runs, a stopped job still finishes its file.
    StopInterrupt inputInterrupt;
    StopInterrupt outputInterrupt;
    MediaInput input;
    VideoDecoder decoder;
    VideoFilterGraph filtersBefore;
    VideoFilterGraph filtersAfter;
    std::unique_ptr<depth::DepthEstimator> estimator;
    std::unique_ptr<depth::StereoSynthesizer> synthesizer;
    VideoEncoder encoder;
    std::optional<AudioTrack> audio;
    std::unique_ptr<OutputFile> file;
    OutputMuxer muxer;
    PipelineControl control;
    PipelineCounters counters;
    PipelineQueues queues;
    TimeWindow window;
    StereoMarking stereo;        // none without the depth filter
    bool pictureOutput = false;  // a .jpg or .png: the first picture only, no sound
    VideoFormat depthOutput;     // the depth filter's output pictures
};

PipelineJob::PipelineJob(const ConverterOptions& options, std::function<int()> stopRequests)
    : options_(options), stopRequests_(std::move(stopRequests)), parts_(std::make_unique<Parts>(stopRequests_)) {}

PipelineJob::~PipelineJob() = default;

bool PipelineJob::prepare(std::string& error) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;

    if (!p.input.open(o.inputPath, p.inputInterrupt.callback(), error)) return false;
    std::string outputFile;
    if (!outputFileName(o.outputPath, outputFile, error)) return false;
    OutputContainer container;
    if (!chooseOutputContainer(outputFile, container, error)) return false;
    VideoEncoderSettings settings;
    if (!planVideoEncoder(o, container, settings, error)) return false;
    p.pictureOutput = container.picture();
    if (!checkOutputTarget(outputFile, {o.overwrite, o.neverOverwrite}, error)) return false;
    if (consoleLog().level() >= kLogInfo) av_dump_format(p.input.context(), 0, o.inputPath.c_str(), 0);

    if (!p.decoder.open(p.input.videoStream(), o.decoderThreads, error)) return false;
    p.window = effectiveTimeWindow(o);
    p.input.seekTo(p.window.startUs);

    VideoFormat sourceFormat = p.decoder.format();
    if (sourceFormat.pixelFormat == AV_PIX_FMT_NONE)
        sourceFormat.pixelFormat = static_cast<AVPixelFormat>(p.input.videoStream()->codecpar->format);
    // Fields, dynamic range and colour signal first, so that the rotation, the user's colour
    // look and the depth work all see whole frames of SDR BT.709.
    SourceSignal signal = signalOf(*p.input.videoStream()->codecpar);
    if (isPictureInput(p.input.context())) signal = pictureSignal(signal);
    const SourceConditioning conditioning = conditionSource(signal);
    if (!conditioning.description.empty()) consoleLog().message(kLogInfo, conditioning.description);
    std::string before =
        joinFilters(conditioning.filters, joinFilters(uprightFilters(p.input.displayRotation()), o.filters.before));
    if (!p.filtersBefore.configure(before, sourceFormat, error)) return false;
    const bool fitting = o.filters.hasDepth && o.depth.fitWidth > 0;
    if (fitting) {
        // The shape of what the filters before depth give, at its display aspect, decides
        // the fit: the rotation and any crop or scale the user asked for come first.
        const VideoFormat shaped = p.filtersBefore.output();
        const DisplayFit fit = fitForDisplay(shaped, o.depth.fitWidth, o.depth.fitHeight);
        if (fit.needed()) {
            before = joinFilters(before, displayFitFilters(fit));
            if (!p.filtersBefore.configure(before, sourceFormat, error)) return false;
            const auto n = [](int value) { return std::to_string(value); };
            consoleLog().message(kLogInfo, "Fitted " + n(shaped.width) + "x" + n(shaped.height) + " (SAR " +
                                               n(std::max(shaped.sampleAspect.num, 1)) + ":" +
                                               n(std::max(shaped.sampleAspect.den, 1)) +
                                               ") at its display aspect into " + n(fit.canvasWidth) + "x" +
                                               n(fit.canvasHeight) + " with black bars");
        }
    }

    const VideoFormat& pictures = p.filtersBefore.output();
    if (o.filters.hasDepth) {
        if (pictures.width < 2 || pictures.height < 2) {
            error = "The pictures reaching the depth filter are too small (" + std::to_string(pictures.width) + "x" +
                    std::to_string(pictures.height) + ")";
            return false;
        }
        const bool views = o.depth.outputMode != depth::OutputMode::DepthMap;
        p.stereo = stereoMarkingOf(o.depth.outputMode);
        depth::DepthFilterOptions estimation = o.depth;
        estimation.faceModel = depth::faceModelIn(platform::executableDirectory());
        if (!depth::faceModelLoads(estimation.faceModel)) {
            consoleLog().message(kLogWarning, "The face model " + pathToUtf8(estimation.faceModel) +
                                                  " is missing or damaged: people get no depth of their own");
        }
        p.estimator = depth::createClassicalEstimator(estimation, pictures.width, pictures.height);
        if (views) {
            const AVRational sar = pictures.sampleAspect;
            const double displayAspect = static_cast<double>(pictures.width) * std::max(sar.num, 1) /
                                         (static_cast<double>(pictures.height) * std::max(sar.den, 1));
            p.synthesizer = depth::createStereoSynthesizer(o.depth, pictures.width, pictures.height, displayAspect);
        }
        if (!p.estimator || (views && !p.synthesizer)) {
            error = "Cannot set up the depth filter for " + std::to_string(pictures.width) + "x" +
                    std::to_string(pictures.height) + " pictures";
            return false;
        }
    }
    // What the depth filter gives: the layout's size; a VR180 picture is a map of the sphere,
    // square pixels whatever the source's were (its screen took the display aspect in).
    p.depthOutput = pictures;
    if (o.filters.hasDepth) {
        const depth::PictureSize size = depth::outputSizeOf(o.depth.outputMode, pictures.width, pictures.height);
        p.depthOutput.width = size.width;
        p.depthOutput.height = size.height;
        if (o.depth.outputMode == depth::OutputMode::Vr180) p.depthOutput.sampleAspect = AVRational{1, 1};
    }
    // A fitted picture has square pixels whatever the scale after depth makes of it: the
    // eyes are packed side by side, which no sample aspect describes, and players that
    // read one would stretch each eye again.
    const std::string after = fitting ? joinFilters(o.filters.after, "setsar=1") : o.filters.after;
    if (!p.filtersAfter.configure(after, p.depthOutput, error)) return false;
    if (!p.pictureOutput && !trimToEvenSize(p.filtersAfter, after, p.depthOutput, error)) return false;
    // Last, once the size is settled: the encoder's own picture format (encoder_picture_format.h).
    if (settings.picture.pixelFormat != AV_PIX_FMT_YUV420P || !settings.picture.filters.empty()) {
        const std::string toEncoder = joinFilters(p.filtersAfter.description(), settings.picture.filters);
        if (!p.filtersAfter.configure(toEncoder, p.depthOutput, error, settings.picture.pixelFormat)) return false;
    }

    // A preset on the command line always wins; otherwise the lightest effort that keeps
    // the picture at this size and rate (default_preset.h).
    const VideoFormat& encoded = p.filtersAfter.output();
    if (settings.preset.empty() && settings.encoder == "libx264")
        settings.preset = defaultPreset(encoded.width, encoded.height, encoded.frameRate, o.videoBitRate);
    else if (settings.preset.empty() && settings.encoder == "libx265")
        settings.preset = defaultHevcPreset();
    settings.threads = o.encoderThreads;
    settings.stereo = p.stereo;
    settings.globalHeader = (container.format->flags & AVFMT_GLOBALHEADER) != 0;
    if (!p.encoder.open(p.filtersAfter.output(), settings, error)) return false;

    if (p.input.audioStream() && o.audio != AudioChoice::Drop && !p.pictureOutput) {
        p.audio.emplace();
        if (!p.audio->open(p.input.audioStream(), o.audio, container.format, p.window, p.input.startOffsetUs(), error))
            return false;
    }

    // Everything that reads is open now (the input, files named by filters): the output
    // must be none of them, whatever their names.
    if (!checkOutputIsNotRead(outputFile, error)) return false;

    // Everything is checked: only now does a file appear, beside the target.
    p.file = std::make_unique<OutputFile>(outputFile);
    if (!p.file->create(error)) return false;
    if (!p.muxer.open(p.file->temporaryUrl(), container.format, p.encoder.context(), p.stereo,
                      p.audio ? &*p.audio : nullptr, p.outputInterrupt.callback(), error))
        return false;
    p.outputInterrupt.never();

    const VideoFormat& out = p.filtersAfter.output();
    const AVCodecContext* encoder = p.encoder.context();
    std::string summary = "Output: '" + o.outputPath + "', " + encodedPictureName(settings) + " " +
                          std::to_string(out.width) + "x" + std::to_string(out.height);
    if (!o.profile.empty()) summary += " " + o.profile;
    if (encoder->bit_rate > 0) summary += " " + std::to_string(encoder->bit_rate / 1000) + " kb/s";
    if (o.constantRateFactor) summary += " crf " + shortNumber(*o.constantRateFactor);
    if (o.constantQuantizer) summary += " qp " + std::to_string(*o.constantQuantizer);
    if (!settings.preset.empty())
        summary += ", preset " + settings.preset +
                   (!o.preset.empty()               ? ""
                    : settings.encoder == "libx265" ? " (libx265's default)"
                                                    : " (the default for this size and rate)");
    if (o.filters.hasDepth) summary += std::string(", ") + depth::outputModeDescription(o.depth.outputMode);
    if (p.audio) summary += std::string(", audio ") + (p.audio->copying() ? "copied" : "encoded to AAC");
    consoleLog().message(kLogInfo, summary);
    reportStreamsTaken(p.input.context(), p.input.videoStream(), p.audio ? p.input.audioStream() : nullptr);
    return true;
}

PipelineOutcome PipelineJob::run() {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    const bool depthStages = o.filters.hasDepth;
    BoundedQueue<FramePtr>& encoderInput = depthStages ? p.queues.toEncode : p.queues.decoded;

    ReaderStage reader({p.input, p.decoder, p.filtersBefore, p.audio ? &*p.audio : nullptr, p.muxer, p.window,
                        p.control, p.queues, p.queues.decoded, p.pictureOutput ? 1 : 0});
    EncoderStage encoder({encoderInput, p.filtersAfter, p.encoder, p.muxer, p.control, p.counters, p.queues});
    std::optional<DepthEstimationStage> estimation;
    std::optional<SynthesisStage> synthesis;
    if (depthStages) {
        estimation.emplace(std::move(p.estimator), p.control, p.counters, p.queues);
        synthesis.emplace(std::move(p.synthesizer), p.depthOutput, p.control, p.counters, p.queues);
    }

    const Clock::time_point start = Clock::now();
    auto printStatus = [&](std::int64_t frames) {
        if (!o.printStatus) return;
        ProgressSnapshot snapshot;
        snapshot.frames = frames;
        snapshot.elapsedSeconds = seconds(Clock::now() - start);
        snapshot.quality = p.counters.quality.load();
        snapshot.bytesWritten = p.muxer.bytesWritten();
        snapshot.outputSeconds = p.muxer.videoEndUs() >= 0 ? p.muxer.videoEndUs() / 1e6 : -1;
        consoleLog().status(formatStatusLine(snapshot));
    };

    std::vector<std::thread> threads;
    std::atomic<bool> readerDone{false};
    threads.emplace_back([&] {
        reader.run();
        p.counters.readerCpuSeconds = platform::threadCpuSeconds();
        if (reader.reachedEnd()) consoleLog().message(kLogVerbose, "The input was read to its end");
        readerDone = true;
    });
    if (depthStages) {
        threads.emplace_back([&] { estimation->run(); });
        threads.emplace_back([&] { synthesis->run(); });
    }
    threads.emplace_back([&] {
        encoder.run();
        p.counters.encoderThreadCpuSeconds = platform::threadCpuSeconds();
    });

    Clock::time_point nextStatus = start;
    Clock::time_point stopAt{};
    const auto sinceStop = [&] {
        return std::to_string(static_cast<int>(seconds(Clock::now() - stopAt) * 1000)) + " ms after the stop request";
    };
    enum class AfterTheEnd { Undecided, LetThrough, Stop };
    AfterTheEnd afterTheEnd = AfterTheEnd::Undecided;
    const auto takeStopRequests = [&] {
        const int requests = stopRequests_();
        if (requests < 1) return;
        if (!p.control.stopRequested()) {
            // Once the whole input was read, the last pictures are on their way: letting
            // them through is the quickest way to a complete file, if they need no more
            // than a moment. A second request stops as usual.
            if (reader.reachedEnd() && requests < 2) {
                if (afterTheEnd == AfterTheEnd::Undecided) {
                    stopAt = Clock::now();
                    const platform::ProcessCpuTimes cpu = platform::processCpuTimes();
                    WorkOnItsWay work;
                    work.picturesRead = reader.picturesHandedOn();
                    work.picturesWritten = p.muxer.videoPacketsWritten();
                    work.processorSeconds = cpu.userSeconds + cpu.systemSeconds;
                    work.cores = std::thread::hardware_concurrency();
                    const double need = secondsToFinish(work);
                    char line[160];
                    std::snprintf(line, sizeof line,
                                  "The input was read to its end: %lld pictures on their way, about %.2f s of work",
                                  static_cast<long long>(work.picturesRead - work.picturesWritten), need);
                    consoleLog().message(kLogVerbose, line);
                    afterTheEnd = need <= kFinishGraceSeconds ? AfterTheEnd::LetThrough : AfterTheEnd::Stop;
                    if (afterTheEnd == AfterTheEnd::LetThrough)
                        consoleLog().message(kLogVerbose, "Letting the last pictures through");
                    else
                        consoleLog().message(kLogVerbose, "The last pictures need longer: stopping");
                }
                if (afterTheEnd == AfterTheEnd::LetThrough) return;
            }
            if (afterTheEnd == AfterTheEnd::Undecided) stopAt = Clock::now();
            p.control.requestStop(stopAt);
            p.queues.abortAll();
            consoleLog().message(kLogVerbose, "Stop requested: finishing the file written so far");
        }
        if (requests >= 2) p.control.cutFlushShort();
    };
    while (!encoder.finished()) {
        std::this_thread::sleep_for(kPollInterval);
        takeStopRequests();
        // The reader may sit in a read that never returns (an input that stalls).
        if (p.control.stopRequested() && !readerDone) platform::wakeBlockedThread(threads.front());
        if (Clock::now() >= nextStatus) {
            printStatus(p.muxer.videoPacketsWritten());
            nextStatus = Clock::now() + kStatusInterval;
        }
    }
    // A stop that ended the reader's read may have come after the last poll.
    takeStopRequests();
    // The encoder is done, so nothing consumes any more: release whoever still waits.
    p.queues.abortAll();
    for (std::thread& thread : threads) thread.join();
    if (p.control.stopRequested()) consoleLog().message(kLogVerbose, "Pipeline ended " + sinceStop());

    const bool completed = !p.control.failed() && reader.reachedEnd() && encoder.flushedFully();
    PipelineOutcome outcome;
    if (p.control.failed() || (!completed && !p.control.stopRequested())) {
        p.muxer.abandon();
        p.file->discard();
        if (o.printStatus) consoleLog().endStatus();
        outcome.result = PipelineResult::Failed;
        outcome.message = p.control.failed() ? p.control.failure() : "The conversion ended early for no known reason";
        return outcome;
    }
    if (!completed && p.muxer.videoPacketsWritten() == 0) {
        p.muxer.abandon();
        p.file->discard();
        if (o.printStatus) consoleLog().endStatus();
        outcome.result = PipelineResult::Stopped;
        outcome.message = "Stopped before any picture was written; '" + o.outputPath + "' was left as it was.";
        return outcome;
    }
    // The last status line tells every frame the file will hold.
    printStatus(p.muxer.videoPacketsWritten());
    if (o.printStatus) consoleLog().endStatus();
    std::string error;
    if (!p.muxer.close(completed ? OutputMuxer::Ending::Complete : OutputMuxer::Ending::Stopped, error) ||
        !p.file->commit(error)) {
        p.file->discard();
        outcome.result = PipelineResult::Failed;
        outcome.message = error;
        return outcome;
    }
    if (p.control.stopRequested()) consoleLog().message(kLogVerbose, "File finished " + sinceStop());

    if (o.benchmark) {
        const platform::ProcessCpuTimes cpu = platform::processCpuTimes();
        char line[256];
        std::snprintf(line, sizeof line, "bench: utime=%.3fs stime=%.3fs rtime=%.3fs", cpu.userSeconds,
                      cpu.systemSeconds, seconds(Clock::now() - start));
        consoleLog().message(kLogInfo, line);
        const auto perFrame = [](double total, std::int64_t frames) {
            return frames > 0 ? total * 1000.0 / frames : 0.0;
        };
        std::snprintf(line, sizeof line,
                      "bench: depth=%.2fms/frame synthesis=%.2fms/frame frames=%lld (thread CPU time)",
                      perFrame(p.counters.depthCpuSeconds.load(), p.counters.depthFrames.load()),
                      perFrame(p.counters.synthesisCpuSeconds.load(), p.counters.synthesisFrames.load()),
                      static_cast<long long>(p.counters.depthFrames.load()));
        consoleLog().message(kLogInfo, line);
        const std::int64_t frames = std::max<std::int64_t>(1, p.muxer.videoPacketsWritten());
        std::snprintf(line, sizeof line, "bench: reader=%.2fms/frame encoder-thread=%.2fms/frame (thread CPU time)",
                      p.counters.readerCpuSeconds.load() * 1000.0 / frames,
                      p.counters.encoderThreadCpuSeconds.load() * 1000.0 / frames);
        consoleLog().message(kLogInfo, line);
    }

    outcome.result = completed ? PipelineResult::Completed : PipelineResult::Stopped;
    if (!completed)
        outcome.message = "Stopped: " + std::to_string(p.muxer.videoPacketsWritten()) + " frames (" +
                          formatClockTime(p.muxer.videoEndUs() / 1e6) + ") written to '" + o.outputPath + "'.";
    return outcome;
}

}  // namespace kalo::converter
