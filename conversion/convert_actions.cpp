/*
 * Runs the convert and stop controls on the main thread. The two button actions only set the
 * record's command (and, for the asking one, its output). startConversionJob then checks that
 * command and a snapshot of the record, and hands the snapshot to the worker thread.
 * conversionFinished turns the worker's end event into a report. An action must run before
 * startConversionJob, which does nothing unless the command is COMMAND_CONVERT. Refusals and
 * failures go both to standard output and to an error box, with a built-in fallback text where a
 * key may be absent.
 */
#include "conversion/convert_actions.h"

#include <cstdio>

#include "config/json_base.h"
#include "conversion/converter_location.h"
#include "platform/file_identity.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

using kalo::platform::MessageBoxKind;

// After this wait the new job is refused with PreviousStopping instead of holding the main thread
// any longer.
const std::chrono::milliseconds previousJobGrace{3000};

namespace {

// A text of "PARAM_OTHER"; `fallback` when an override document lacks the key.
std::string textOr(const char* key, const char* fallback) {
    // An empty text gives the fallback, whether the key is missing or set to an empty string.
    std::string text = otherText(key);
    return text.empty() ? std::string(fallback) : text;
}

void warnNoFile() {
    kalo::platform::showSimpleMessageBox(MessageBoxKind::Warning, otherText("MAIN_MESSAGE"), otherText("MAIN_NOFILE"));
}

void tellError(const std::string& title, const std::string& text) {
    std::printf("%s\n", text.c_str());
    kalo::platform::showSimpleMessageBox(MessageBoxKind::Error, title, text);
}

// The record holds UTF-16 text, and the path helpers take UTF-8, so the text is converted on the
// way.
std::filesystem::path widePath(const std::wstring& text) { return kalo::pathFromUtf8(kalo::wideToUtf8(text)); }

}  // namespace

void convertButton(const std::shared_ptr<WindowsManager>& record) {
    if (!record->input.empty() && !record->output.empty()) {
        record->command = COMMAND_CONVERT;
        return;
    }
    // Either side missing resets the command, so a following startConversionJob returns
    // NotRequested without a box.
    warnNoFile();
    record->command = COMMAND_NOTHING;
}

void convertAskButton(const std::shared_ptr<WindowsManager>& record,
                      const std::function<std::wstring()>& chooseOutput) {
    if (record->input.empty()) {
        warnNoFile();
        return;
    }
    // A missing chooser counts as a cancelled choice.
    const std::wstring chosen = chooseOutput ? chooseOutput() : std::wstring();
    if (chosen.empty()) {
        record->command = COMMAND_NOTHING;
        return;
    }
    // The command is set before update. update checks the whole snapshot and changes nothing when
    // it fails isValidJobSnapshot.
    record->command = COMMAND_CONVERT;
    JobSnapshot snapshot = record->snapshot();
    snapshot.output = chosen;
    record->update(snapshot);
}

JobStart startConversionJob(const std::shared_ptr<WindowsManager>& record) {
    // The worker gets this copy: later changes of the record never reach the running job.
    const JobSnapshot job = record->snapshot();
    // A press whose action set COMMAND_NOTHING stops here, and no box is shown.
    if (record->command != COMMAND_CONVERT || job.output.empty()) return JobStart::NotRequested;

    // This is checked before any wait or lookup. With -y on its command line, the converter would
    // otherwise overwrite its own source.
    if (kalo::platform::namesSameFile(widePath(job.input), widePath(job.output))) {
        tellError(otherText("KALO_OPENFILE_NOTE"), otherText("KALO_OPENFILE_FAIL"));
        return JobStart::SameFile;
    }
    // A converter told to stop may still be finishing its file; two converters must never
    // write at once (they may share the output).
    if (conversionWorkerRunning() && !waitForConversionWorker(previousJobGrace)) {
        tellError(otherText("KALO_ERROR"), textOr("KALO_CONVERTER_BUSY", "上一个转换仍在停止中，请稍后再试。"));
        return JobStart::PreviousStopping;
    }
    // The origin text is added to the error, so the box says which source gave the path that
    // failed.
    const ConverterLocation converter = findConverter();
    if (!kalo::platform::isLaunchableProgram(converter.path)) {
        tellError(otherText("KALO_ERROR"), textOr("KALO_CONVERTER_MISSING", "找不到转换程序: ") +
                                               kalo::pathToUtf8(converter.path) + " (" + converter.origin + ")");
        return JobStart::ConverterMissing;
    }
    // The launch carries the snapshot checked above, not a fresh one, so the worker runs exactly
    // what was checked.
    JobLaunch launch;
    launch.snapshot = job;
    launch.converter = converter.path;
    launch.programDirectory = applicationDirectory();
    if (!startConversionWorker(std::move(launch))) {
        tellError(otherText("KALO_ERROR"),
                  textOr("KALO_CONVERTER_NOT_STARTED", "无法启动转换程序: ") + kalo::pathToUtf8(converter.path));
        return JobStart::ThreadFailed;
    }
    return JobStart::Started;
}

bool confirmAndCancelConversion() {
    kalo::platform::MessageBoxRequest request;
    request.kind = MessageBoxKind::Information;
    request.title = otherText("KALO_TITLE");
    request.text = otherText("KALO_MESSAGE");
    // Escape picks button 0, which keeps the job, and Return picks button 1, which stops it. Any
    // answer but 1 leaves the converter running.
    kalo::platform::MessageBoxButton keepGoing;
    keepGoing.id = 0;
    keepGoing.text = otherText("KALO_CANCEL");
    keepGoing.escapeKeyDefault = true;
    kalo::platform::MessageBoxButton stop;
    stop.id = 1;
    stop.text = otherText("KALO_SURE");
    stop.returnKeyDefault = true;
    request.buttons = {keepGoing, stop};
    if (kalo::platform::showMessageBox(request) != 1) return false;
    // Its result is not used: true is returned on confirmation even when the converter had already
    // ended, so the caller clears its flag either way.
    breakRunningConverter();
    return true;
}

JobReport conversionFinished(const SDL_Event& event) {
    JobReport report = lastJobReport();
    // The event's outcome replaces the stored one, so the event decides what the user is told.
    // Completed and Stopped show no box.
    report.outcome = jobOutcomeOf(event);
    if (report.outcome == JobOutcome::Failed) {
        tellError(otherText("KALO_ERROR"), textOr("KALO_CONVERTER_FAILED", "转换失败: ") + report.detail);
    } else if (report.outcome == JobOutcome::NotStarted) {
        tellError(otherText("KALO_ERROR"), textOr("KALO_CONVERTER_NOT_STARTED", "无法启动转换程序: ") +
                                               kalo::pathToUtf8(report.converter) + "\n" + report.detail);
    }
    return report;
}
