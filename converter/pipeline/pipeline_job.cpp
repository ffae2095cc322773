#include "converter/pipeline/pipeline_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include "converter/console/console_log.h"
#include "converter/console/status_line.h"
#include "kalo/depth/face_model.h"
#include "converter/filters/filter_plan.h"
#include "converter/filters/video_filter_graph.h"
#include "converter/pipeline/bench_report.h"
#include "converter/pipeline/default_preset.h"
#include "converter/pipeline/depth_stages.h"
#include "converter/pipeline/depth_video_reader.h"
#include "converter/pipeline/encoder_stage.h"
#include "converter/pipeline/external_depth_stage.h"
#include "converter/pipeline/finish_estimate.h"
#include "converter/pipeline/kept_streams.h"
#include "converter/pipeline/media_input.h"
#include "converter/pipeline/output_container.h"
#include "converter/pipeline/output_file.h"
#include "converter/pipeline/output_muxer.h"
#include "converter/pipeline/piece_join.h"
#include "converter/pipeline/piece_writer.h"
#include "converter/pipeline/picture_input.h"
#include "converter/pipeline/pipeline_control.h"
#include "converter/pipeline/pipeline_queues.h"
#include "converter/pipeline/reader_stage.h"
#include "converter/pipeline/resume_plan.h"
#include "converter/pipeline/stereo_marking.h"
#include "converter/pipeline/stop_interrupt.h"
#include "converter/pipeline/stream_selection.h"
#include "converter/pipeline/subtitle_depth.h"
#include "converter/pipeline/subtitle_track.h"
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
constexpr auto kPollInterval = std::chrono::milliseconds(40);
// A stop that comes once the whole input was read lets the last pictures through when they
// need no more than this: at the end of a run that is all they need, and a complete file
// beats a stopped one. Far more pictures still queued (a large picture, a slow filter) would
// keep the stop waiting for seconds, so then the stop takes effect as it would mid-run. The
// need is estimated from processor time (finish_estimate.h), once, when the stop comes.
constexpr double kFinishGraceSeconds = 0.3;

// One line for each stream kept beside the video and one for each stream left out, so
// that a person whose film had several tracks knows what the output carries.
void reportStreamsTaken(const StreamSelection& selection) {
    for (const OutputStreamPlan& plan : selection.streams)
        if (!plan.line.empty()) consoleLog().message(kLogInfo, plan.line);
    for (const LeftOutStream& left : selection.leftOut) consoleLog().message(kLogInfo, left.line);
}

// ", audio copied", ", 2 sound tracks (1 copied, 1 encoded to AAC)".
std::string soundSummary(const KeptStreams& kept) {
    const int tracks = kept.soundTracks();
    const int copied = kept.soundTracksCopied();
    if (tracks == 0) return "";
    if (tracks == 1) return copied ? ", audio copied" : ", audio encoded to AAC";
    if (copied == tracks) return ", " + std::to_string(tracks) + " sound tracks copied";
    if (copied == 0) return ", " + std::to_string(tracks) + " sound tracks encoded to AAC";
    return ", " + std::to_string(tracks) + " sound tracks (" + std::to_string(copied) + " copied, " +
           std::to_string(tracks - copied) + " encoded to AAC)";
}

// "20", "20.5": a -crf value as the user would write it.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::string sinceStop(const PipelineControl& control) {
    return std::to_string(static_cast<int>(seconds(Clock::now() - control.stopAskedAt()) * 1000)) +
           " ms after the stop request";
}

// What the pictures still on their way need (finish_estimate.h), said in the log.
double secondsToFinishNow(std::int64_t picturesRead, std::int64_t picturesWritten) {
    const platform::ProcessCpuTimes cpu = platform::processCpuTimes();
    WorkOnItsWay work;
    work.picturesRead = picturesRead;
    work.picturesWritten = picturesWritten;
    work.processorSeconds = cpu.userSeconds + cpu.systemSeconds;
    work.cores = std::thread::hardware_concurrency();
    const double need = secondsToFinish(work);
    char line[160];
    std::snprintf(line, sizeof line, "The input was read to its end: %lld pictures on their way, about %.2f s of work",
                  static_cast<long long>(work.picturesRead - work.picturesWritten), need);
    consoleLog().message(kLogVerbose, line);
    return need;
}

// The depth video must last as long as the source: each picture takes the depth shown at
// its time. Containers round their durations, and the last picture's own duration may or may
// not be counted: a difference within one and a half of the longer picture duration is
// the same length.
bool checkDepthVideoLength(const MediaInput& source, const DepthVideoReader& depthVideo, std::string& error) {
    const std::int64_t sourceUs = source.declaredDurationUs();
    const std::int64_t depthUs = depthVideo.declaredDurationUs();
    if (sourceUs <= 0 || depthUs <= 0) return true;  // unknown: the reading finds out
    const AVRational rate = av_guess_frame_rate(nullptr, source.videoStream(), nullptr);
    const std::int64_t sourceFrameUs = rate.num > 0 ? av_rescale(1000000, rate.den, rate.num) : 0;
    std::int64_t toleranceUs = std::max(sourceFrameUs, depthVideo.frameDurationUs()) * 3 / 2;
    if (toleranceUs <= 0) toleranceUs = 100000;
    if (std::llabs(sourceUs - depthUs) <= toleranceUs) return true;
    error = "The depth video '" + depthVideo.path() + "' lasts " + formatClockTime(depthUs / 1e6) + ", '" +
            source.path() + "' " + formatClockTime(sourceUs / 1e6) + ": " +
            (depthUs < sourceUs ? "shorter" : "longer") +
            " than the source; a depth video must cover the source's pictures from start to end";
    return false;
}

}  // namespace

struct PipelineJob::Parts {
    explicit Parts(const std::function<int()>& stopRequests)
        : inputInterrupt(stopRequests, 1),
          depthInterrupt([this, stopRequests] { return running ? (control.stopRequested() ? 1 : 0) : stopRequests(); },
                         1),
          outputInterrupt(stopRequests, 1) {}

    // A first stop ends a blocking read of the input at once. The output gives up only
    // while it is being set up: once the job runs, a stopped job still finishes its file.
    StopInterrupt inputInterrupt;
    // The depth video is read alongside the pictures it goes with: while the job runs, only
    // a stop the stop policy ordered ends its reads (the last pictures may be let through).
    StopInterrupt depthInterrupt;
    std::atomic<bool> running{false};
    StopInterrupt outputInterrupt;
    MediaInput input;
    VideoDecoder decoder;
    std::unique_ptr<DepthVideoReader> depthVideo;  // [1:v]: the user's own depth in place of the estimate
    VideoFilterGraph filtersBefore;
    VideoFilterGraph filtersAfter;
    std::unique_ptr<depth::DepthEstimator> estimator;
    std::unique_ptr<depth::StereoSynthesizer> synthesizer;
    std::unique_ptr<SubtitleDepth> subtitles;  // none unless depth=...:subtitles= found some
    VideoEncoder encoder;
    StreamSelection selection;  // the converted video first, then what is kept beside it
    KeptStreams kept;
    std::unique_ptr<OutputFile> file;
    OutputMuxer muxer;
    PipelineControl control;
    PipelineCounters counters;
    PipelineQueues queues;
    std::string outputFile;  // the checked output file (outputFileName)
    OutputContainer container;
    VideoEncoderSettings settings;
    TimeWindow window;
    StereoMarking stereo;        // none without the depth filter
    bool pictureOutput = false;  // a .jpg or .png: the first picture only, no sound
    VideoFormat depthOutput;     // the depth filter's output pictures

    // Written as closed pieces in the work folder (piece_writer.h), joined at the end; none
    // for a picture or with -piece_seconds 0, which write the muxer directly.
    std::string workFolder;
    platform::ExclusiveLock workLock;  // held to the end of the run
    ResumePlan resume;
    std::unique_ptr<PieceWriter> pieces;
    ShotStarts shots;                 // noted by the synthesis thread, recorded with each piece
    std::int64_t firstPictureUs = 0;  // a continued job reads again from here (relative to the window)
    PacketOutput& sink() { return pieces ? static_cast<PacketOutput&>(*pieces) : muxer; }
    const PacketOutput& sink() const { return pieces ? static_cast<const PacketOutput&>(*pieces) : muxer; }
};

PipelineJob::PipelineJob(const ConverterOptions& options, std::function<int()> stopRequests)
    : options_(options), stopRequests_(std::move(stopRequests)), parts_(std::make_unique<Parts>(stopRequests_)) {}

PipelineJob::~PipelineJob() = default;

bool PipelineJob::prepare(std::string& error) {
    if (!openSource(error) || !buildFilters(error) || !openEncoder(error)) return false;
    // Everything that reads is open now (the input, files named by filters): the output
    // must be none of them, whatever their names.
    if (!checkOutputIsNotRead(parts_->outputFile, error)) return false;
    if (!openOutput(error) || !planPieces(error)) return false;
    reportOutput();
    return true;
}

bool PipelineJob::openSource(std::string& error) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    if (!p.input.open(o.inputPath, p.inputInterrupt.callback(), error)) return false;
    if (!outputFileName(o.outputPath, p.outputFile, error)) return false;
    if (!chooseOutputContainer(p.outputFile, p.container, error)) return false;
    if (!planVideoEncoder(o, p.container, p.settings, error)) return false;
    p.pictureOutput = p.container.picture();
    if (!checkOutputTarget(p.outputFile, {o.overwrite, o.neverOverwrite}, error)) return false;
    if (consoleLog().level() >= kLogInfo) av_dump_format(p.input.context(), 0, o.inputPath.c_str(), 0);
    if (!selectSourceStreams(error)) return false;

    if (!p.decoder.open(p.input.videoStream(), o.decoderThreads, error)) return false;
    p.window = effectiveTimeWindow(o);
    p.input.seekTo(p.window.startUs);
    if (!o.depthInputPath.empty()) {
        p.depthVideo = std::make_unique<DepthVideoReader>();
        if (!p.depthVideo->open(o.depthInputPath, p.depthInterrupt.callback(), o.depth.invertDepth, error) ||
            !checkDepthVideoLength(p.input, *p.depthVideo, error))
            return false;
        p.depthVideo->seekTo(p.window.startUs);
    }
    return true;
}

bool PipelineJob::selectSourceStreams(std::string& error) {
    Parts& p = *parts_;
    const AVFormatContext* context = p.input.context();
    std::vector<SourceStream> sources;
    for (unsigned i = 0; i < context->nb_streams; ++i) sources.push_back(sourceStreamOf(context->streams[i], 0));
    const size_t primary = static_cast<size_t>(p.input.videoStream()->index);
    if (!selectStreams(sources, primary, streamChoicesOf(options_, p.pictureOutput), p.container.format, p.selection,
                       error))
        return false;
    const int video = p.selection.streams.front().source.index;
    return video == p.input.videoStream()->index || p.input.useVideoStream(video, error);
}

bool PipelineJob::buildFilters(std::string& error) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    const FilterOptions plan{o.filters, o.depth, p.pictureOutput, p.settings.picture};

    VideoFormat sourceFormat = p.decoder.format();
    if (sourceFormat.pixelFormat == AV_PIX_FMT_NONE)
        sourceFormat.pixelFormat = static_cast<AVPixelFormat>(p.input.videoStream()->codecpar->format);
    SourceProperties source{signalOf(*p.input.videoStream()->codecpar), p.input.displayRotation()};
    if (isPictureInput(p.input.context())) source.signal = pictureSignal(source.signal);
    const FilterStep before = sourceFilters(source, plan);
    if (!before.note.empty()) consoleLog().message(kLogInfo, before.note);
    if (!p.filtersBefore.configure(before.filters, sourceFormat, error)) return false;
    const FilterStep fitted = fittedFilters(before, p.filtersBefore.output(), plan);
    if (fitted.filters != before.filters) {
        if (!p.filtersBefore.configure(fitted.filters, sourceFormat, error)) return false;
        consoleLog().message(kLogInfo, fitted.note);
    }

    if (o.filters.hasDepth && !setUpDepth(error)) return false;
    p.depthOutput = depthOutputFormat(p.filtersBefore.output(), plan);
    const std::string after = userFiltersAfterDepth(plan);
    if (!p.filtersAfter.configure(after, p.depthOutput, error)) return false;
    // Last, once the size the user's filters give is known: an even size and the encoder's
    // own picture format.
    const EncoderChain toEncoder = encoderFilters(after, p.filtersAfter.output(), plan);
    if (toEncoder.filters != after || toEncoder.pixelFormat != AV_PIX_FMT_YUV420P) {
        if (!p.filtersAfter.configure(toEncoder.filters, p.depthOutput, error, toEncoder.pixelFormat)) return false;
    }
    if (!toEncoder.note.empty()) consoleLog().message(kLogWarning, toEncoder.note);
    return true;
}

bool PipelineJob::setUpDepth(std::string& error) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    const VideoFormat& pictures = p.filtersBefore.output();
    const std::string size = std::to_string(pictures.width) + "x" + std::to_string(pictures.height);
    if (pictures.width < 2 || pictures.height < 2) {
        error = "The pictures reaching the depth filter are too small (" + size + ")";
        return false;
    }
    p.stereo = stereoMarkingOf(o.depth.outputMode);
    depth::DepthFilterOptions estimation = o.depth;
    estimation.faceModel = depth::faceModelIn(platform::executableDirectory());
    if (!depth::faceModelLoads(estimation.faceModel)) {
        consoleLog().message(kLogWarning, "The face model " + pathToUtf8(estimation.faceModel) +
                                              " is missing or damaged: people get no depth of their own");
    }
    if (p.depthVideo) {
        consoleLog().message(kLogInfo, "Depth: from '" + p.depthVideo->path() + "' (" + p.depthVideo->description() +
                                           (o.depth.invertDepth ? ", far bright" : ", near bright") +
                                           "), each picture with the depth picture shown at its time");
    } else {
        p.estimator = depth::createClassicalEstimator(estimation, pictures.width, pictures.height);
    }
    const bool views = o.depth.outputMode != depth::OutputMode::DepthMap;
    if (views) {
        const AVRational sar = pictures.sampleAspect;
        const double displayAspect = static_cast<double>(pictures.width) * std::max(sar.num, 1) /
                                     (static_cast<double>(pictures.height) * std::max(sar.den, 1));
        p.synthesizer = depth::createStereoSynthesizer(o.depth, pictures.width, pictures.height, displayAspect);
    }
    if ((!p.estimator && !p.depthVideo) || (views && !p.synthesizer)) {
        error = "Cannot set up the depth filter for " + size + " pictures";
        return false;
    }
    return o.depth.subtitles.empty() || setUpSubtitles(views, error);
}

// Read and checked here, before anything is written: a missing stream or an unreadable file
// ends the run with one line.
bool PipelineJob::setUpSubtitles(bool views, std::string& error) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    const VideoFormat& pictures = p.filtersBefore.output();
    BurntSubtitleSource choice;
    choice.which = o.depth.subtitles;
    choice.sourcePath = o.inputPath;
    choice.source = p.input.context();
    choice.sourceStartOffsetUs = p.input.startOffsetUs();
    choice.window = p.window;
    choice.videoWidth = p.input.videoStream()->codecpar->width;
    choice.videoHeight = p.input.videoStream()->codecpar->height;
    const AVRational sar = p.input.videoStream()->codecpar->sample_aspect_ratio;
    if (choice.videoHeight > 0)
        choice.videoDisplayAspect =
            static_cast<double>(choice.videoWidth) * (sar.num > 0 ? sar.num : 1) /
            (static_cast<double>(choice.videoHeight) * (sar.num > 0 && sar.den > 0 ? sar.den : 1));
    SubtitleTrack track;
    if (!loadSubtitleTrack(choice, track, error)) return false;
    if (!views) {
        consoleLog().message(kLogWarning, "Subtitles: outputmode=depth shows no views to burn them into");
        return true;
    }
    if (track.lines.empty()) return true;
    auto rendered = std::make_unique<SubtitlePictures>(std::move(track), pictures.width, pictures.height);
    if (!rendered->ready(error)) return false;
    p.subtitles = std::make_unique<SubtitleDepth>(std::move(rendered), pictures.width, pictures.height);
    return true;
}

bool PipelineJob::openEncoder(std::string& error) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    VideoEncoderSettings& settings = p.settings;
    // A preset on the command line always wins; otherwise the lightest effort that keeps
    // the picture at this size and rate (default_preset.h).
    const VideoFormat& encoded = p.filtersAfter.output();
    if (settings.preset.empty() && settings.encoder == "libx264")
        settings.preset = defaultPreset(encoded.width, encoded.height, encoded.frameRate, o.videoBitRate);
    else if (settings.preset.empty() && settings.encoder == "libx265")
        settings.preset = defaultHevcPreset();
    settings.threads = o.encoderThreads;
    settings.stereo = p.stereo;
    settings.globalHeader = (p.container.format->flags & AVFMT_GLOBALHEADER) != 0;
    if (!p.encoder.open(encoded, settings, error)) return false;

    if (!p.kept.open(p.selection, {p.input.context()}, p.window, p.input.startOffsetUs(), error)) return false;
    p.input.readStreams(p.kept.streamsRead(0));
    return true;
}

bool PipelineJob::openOutput(std::string& error) {
    Parts& p = *parts_;
    // Everything is checked: only now does a file appear, beside the target.
    p.file = std::make_unique<OutputFile>(p.outputFile);
    if (!p.file->create(error)) return false;
    MuxerSources sources;
    if (!p.pictureOutput) {
        sources.file = p.input.context();
        sources.video = p.input.videoStream();
        sources.streams = &p.kept;
        sources.startUs = p.input.startOffsetUs() + p.window.startUs;
        sources.durationUs = p.window.durationUs;
    }
    if (!p.muxer.open(p.file->temporaryUrl(), p.container.format, p.encoder.context(), p.stereo, sources,
                      p.outputInterrupt.callback(), error))
        return false;
    p.outputInterrupt.never();
    return true;
}

bool PipelineJob::planPieces(std::string& error) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    if (p.pictureOutput || o.pieceSeconds <= 0) return true;
    const AVRational timeBase = p.encoder.context()->time_base;
    // Each kept stream as the output carries it: part of what makes two runs the same job,
    // and the time base its packets are kept in.
    std::vector<AVCodecParameters*> described;
    std::vector<AVRational> trackTimeBases;
    bool allDescribed = true;
    for (size_t track = 0; track < p.kept.count(); ++track) {
        AVCodecParameters* parameters = avcodec_parameters_alloc();
        AVRational trackTimeBase{1, 1};
        allDescribed = allDescribed && parameters && p.kept.describeOutput(track, parameters, trackTimeBase);
        described.push_back(parameters);
        trackTimeBases.push_back(trackTimeBase);
    }
    const std::vector<const AVCodecParameters*> tracks(described.begin(), described.end());
    const JobIdentity identity = allDescribed ? jobIdentity(o, p.encoder.context(), tracks) : JobIdentity{};
    for (AVCodecParameters*& parameters : described) avcodec_parameters_free(&parameters);
    if (!allDescribed) {
        error = "Out of memory while describing the output's streams";
        return false;
    }
    p.workFolder = workFolderFor(fileBehindLinks(p.outputFile));
    if (!lockWorkFolder(p.workFolder, p.workLock, o.outputPath, error)) return false;
    p.resume = planResume(p.workFolder, identity, timeBase, trackTimeBases, o.resume, o.outputPath);
    if (!p.resume.line.empty()) consoleLog().message(kLogInfo, p.resume.line);
    if (!prepareWorkFolder(p.workFolder, p.resume, error)) return false;
    const std::int64_t pieceLength = av_rescale_q(o.pieceSeconds, AVRational{1, 1}, timeBase);
    p.pieces = std::make_unique<PieceWriter>(p.workFolder, p.resume.journal, pieceLength,
                                             o.filters.hasDepth ? &p.shots : nullptr);
    p.encoder.setKeyframeRequest([pieces = p.pieces.get()](std::int64_t pts) { return pieces->startsPiece(pts); });
    if (!p.resume.continuing() || p.resume.journal.complete) return true;
    // Read again from the start of the shot the kept pieces end in (resume_plan.h): the depth
    // warms up on it without encoding it, so depth and strength go on across the join as
    // they would have in one run. The encoder starts at the first picture not yet in a piece, each
    // kept track after its last packet kept (piece_writer.h), and each encoded sound track on
    // the earlier run's grid.
    const std::int64_t warmUpUs = p.resume.warmUpStartUs();
    p.input.seekTo(p.window.startUs + warmUpUs);
    if (p.depthVideo) p.depthVideo->seekTo(p.window.startUs + warmUpUs);
    p.firstPictureUs = warmUpUs;
    const std::vector<std::int64_t>& trackLast = p.resume.journal.pieces.back().trackLast;
    for (size_t track = 0; track < trackLast.size() && track < p.kept.count(); ++track)
        if (trackLast[track] != AV_NOPTS_VALUE) p.kept.continueAfter(track, trackLast[track]);
    return true;
}

void PipelineJob::reportOutput() const {
    const Parts& p = *parts_;
    const ConverterOptions& o = options_;
    const VideoEncoderSettings& settings = p.settings;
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
    summary += soundSummary(p.kept);
    consoleLog().message(kLogInfo, summary);
    reportStreamsTaken(p.selection);
}

PipelineOutcome PipelineJob::run() {
    Parts& p = *parts_;
    const bool depthStages = options_.filters.hasDepth;
    BoundedQueue<FramePtr>& encoderInput = depthStages ? p.queues.toEncode : p.queues.decoded;
    // Work an earlier run finished is only joined.
    if (p.pieces && p.resume.journal.complete) return finish(true, Clock::now());
    ReaderStage reader({p.input, p.decoder, p.filtersBefore, &p.kept, p.sink(), p.window, p.control, p.queues,
                        p.queues.decoded, p.pictureOutput ? 1 : 0, p.firstPictureUs});
    EncoderStage encoder({encoderInput, p.filtersAfter, p.encoder, p.sink(), p.control, p.counters, p.queues,
                          p.resume.continuing() ? p.resume.resumePts() : AV_NOPTS_VALUE});
    std::optional<DepthEstimationStage> estimation;
    std::optional<ExternalDepthStage> depthFromVideo;
    std::optional<SynthesisStage> synthesis;
    if (depthStages && p.depthVideo) {
        depthFromVideo.emplace(*p.depthVideo, p.filtersBefore.output().timeBase,
                               p.window.startUs - p.input.videoStartUs(), p.control, p.counters, p.queues);
    } else if (depthStages) {
        estimation.emplace(std::move(p.estimator), p.control, p.counters, p.queues);
    }
    if (depthStages) {
        const VideoFormat& pictures = p.filtersBefore.output();
        synthesis.emplace(std::move(p.synthesizer), p.depthOutput, p.control, p.counters, p.queues,
                          std::move(p.subtitles), pictures.timeBase,
                          SubtitleDepth::lookAheadPictures(pictures.width, pictures.height));
        // Only pieces record them (and forget the ones no piece needs any more).
        if (p.pieces) synthesis->noteShotStartsIn(p.shots);
    }

    p.running = true;
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    std::atomic<bool> readerDone{false};
    threads.emplace_back([&] {
        reader.run();
        p.counters.readerCpuSeconds = platform::threadCpuSeconds();
        if (reader.reachedEnd()) consoleLog().message(kLogVerbose, "The input was read to its end");
        readerDone = true;
    });
    if (depthStages) {
        threads.emplace_back([&] {
            if (depthFromVideo)
                depthFromVideo->run();
            else
                estimation->run();
        });
        threads.emplace_back([&] { synthesis->run(); });
    }
    threads.emplace_back([&] {
        encoder.run();
        p.counters.encoderThreadCpuSeconds = platform::threadCpuSeconds();
    });

    StopPolicy stopPolicy(kFinishGraceSeconds);
    Clock::time_point nextStatus = start;
    while (!encoder.finished()) {
        std::this_thread::sleep_for(kPollInterval);
        takeStopRequests(stopPolicy, reader.reachedEnd(), reader.picturesHandedOn());
        // The reader may sit in a read that never returns (an input that stalls).
        if (p.control.stopRequested() && !readerDone) platform::wakeBlockedThread(threads.front());
        if (Clock::now() >= nextStatus) {
            printStatus(start);
            nextStatus = Clock::now() + std::chrono::microseconds(options_.statusPeriodUs);
        }
    }
    // A stop that ended the reader's read may have come after the last poll.
    takeStopRequests(stopPolicy, reader.reachedEnd(), reader.picturesHandedOn());
    // The encoder is done, so nothing consumes any more: release whoever still waits.
    p.queues.abortAll();
    for (std::thread& thread : threads) thread.join();
    if (p.control.stopRequested()) consoleLog().message(kLogVerbose, "Pipeline ended " + sinceStop(p.control));
    return finish(!p.control.failed() && reader.reachedEnd() && encoder.flushedFully(), start);
}

void PipelineJob::takeStopRequests(StopPolicy& policy, bool inputReadToEnd, std::int64_t picturesRead) {
    Parts& p = *parts_;
    const StopPolicy::AfterTheEnd before = policy.afterTheEnd();
    const StopPolicy::Orders orders = policy.take(stopRequests_(), inputReadToEnd, Clock::now(), [&] {
        return secondsToFinishNow(picturesRead, p.sink().videoPacketsWritten() - p.resume.journal.pictures());
    });
    if (before == StopPolicy::AfterTheEnd::Undecided && policy.afterTheEnd() == StopPolicy::AfterTheEnd::LetThrough)
        consoleLog().message(kLogVerbose, "Letting the last pictures through");
    if (before == StopPolicy::AfterTheEnd::Undecided && policy.afterTheEnd() == StopPolicy::AfterTheEnd::Stop)
        consoleLog().message(kLogVerbose, "The last pictures need longer: stopping");
    if (orders.stop) {
        p.control.requestStop(policy.stopAskedAt());
        p.queues.abortAll();
        consoleLog().message(kLogVerbose, "Stop requested: finishing the file written so far");
    }
    if (orders.cutFlushShort) p.control.cutFlushShort();
}

void PipelineJob::printStatus(Clock::time_point start) const {
    const Parts& p = *parts_;
    if (!options_.printStatus) return;
    ProgressSnapshot snapshot;
    const PacketOutput& out = p.sink();
    snapshot.frames = out.videoPacketsWritten();  // a continued job counts from where it continues
    snapshot.elapsedSeconds = seconds(Clock::now() - start);
    snapshot.quality = p.counters.quality.load();
    snapshot.bytesWritten = out.bytesWritten();
    snapshot.outputSeconds = out.videoEndUs() >= 0 ? out.videoEndUs() / 1e6 : -1;
    consoleLog().status(formatStatusLine(snapshot));
}

bool PipelineJob::joinPieces(bool completed, std::string& error) {
    Parts& p = *parts_;
    if (!p.pieces->close(completed, error)) return false;
    const WorkJournal& journal = p.pieces->journal();
    const JoinResult joined = converter::joinPieces(p.workFolder, journal, p.pieces->unfinished(), p.muxer);
    // A stopped job's last stretch is in the stopped file; a continued job makes it again.
    if (p.pieces->unfinished()) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::u8path(p.pieces->unfinished()->path), ec);
    }
    if (joined.ok) return true;
    error = joined.error;
    if (joined.damagedPiece > 0) {
        // Out of the journal from the damaged piece on, so the next run makes them again.
        WorkJournal kept = journal;
        kept.pieces.resize(static_cast<size_t>(joined.damagedPiece - 1));
        kept.complete = false;
        std::string ignored;
        writeJournal(p.workFolder, kept, ignored);
        error += "; the next run makes it again";
    }
    return false;
}

PipelineOutcome PipelineJob::finish(bool completed, Clock::time_point start) {
    Parts& p = *parts_;
    const ConverterOptions& o = options_;
    const auto abandon = [&](PipelineResult result, std::string message) {
        if (p.pieces) p.pieces->abandon();  // the journal keeps the closed pieces for the next run
        p.muxer.abandon();
        p.file->discard();
        if (o.printStatus) consoleLog().endStatus();
        return PipelineOutcome{result, std::move(message)};
    };
    if (p.control.failed() || (!completed && !p.control.stopRequested()))
        return abandon(PipelineResult::Failed,
                       p.control.failed() ? p.control.failure() : "The conversion ended early for no known reason");
    if (!completed && p.sink().videoPacketsWritten() == 0)
        return abandon(PipelineResult::Stopped,
                       "Stopped before any picture was written; '" + o.outputPath + "' was left as it was.");
    // The last status line tells every frame the file will hold.
    printStatus(start);
    if (o.printStatus) consoleLog().endStatus();
    std::string error;
    if ((p.pieces && !joinPieces(completed, error)) ||
        !p.muxer.close(completed ? OutputMuxer::Ending::Complete : OutputMuxer::Ending::Stopped, error) ||
        !p.file->commit(error)) {
        p.muxer.abandon();
        p.file->discard();
        return PipelineOutcome{PipelineResult::Failed, error};
    }
    if (p.pieces && completed) removeWorkFolder(p.workFolder, p.workLock);
    if (p.control.stopRequested()) consoleLog().message(kLogVerbose, "File finished " + sinceStop(p.control));
    if (o.benchmark) printBenchReport(p.counters, p.muxer.videoPacketsWritten(), seconds(Clock::now() - start));

    if (completed) return PipelineOutcome{PipelineResult::Completed, {}};
    return PipelineOutcome{PipelineResult::Stopped, "Stopped: " + std::to_string(p.muxer.videoPacketsWritten()) +
                                                        " frames (" + formatClockTime(p.muxer.videoEndUs() / 1e6) +
                                                        ") written to '" + o.outputPath + "'."};
}

}  // namespace kalo::converter
