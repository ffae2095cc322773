/*
 * Checks an output name and writes the result through a temporary file beside the final target,
 * which is renamed over the target once complete. The three check functions refuse pipes, other
 * protocols, folders, unwritable places, existing files the rules forbid replacing, and files this
 * process has open for reading. OutputFile resolves links to the real destination. create removes
 * temporaries abandoned by earlier runs and claims a new one named from the target, process id and
 * a random tag. commit renames it into place and discard removes it; the destructor discards
 * unless either ran. setUnfinishedFile holds the temporary's name while it exists.
 */
#include "converter/pipeline/output_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>

extern "C" {
#include <libavformat/avio.h>
}

#include "converter/cli/converter_options.h"
#include "converter/console/console_log.h"
#include "platform/file_identity.h"
#include "platform/file_permissions.h"
#include "platform/files_open_for_reading.h"
#include "platform/partial_file.h"
#include "platform/stop_requests.h"

namespace kalo::converter {
namespace fs = std::filesystem;

namespace {

// The longest file name (one path component) the common file systems take: 255 bytes on
// Linux and the BSDs, 255 UTF-16 units on NTFS. Counted in the OS's own units.
constexpr size_t kFileNameLimit = 255;
constexpr const char* kTemporaryExtension = ".kalo-part";
// "." + process id (up to 10 digits) + "-" + 8 hex digits + the extension.
constexpr size_t kTemporarySuffixLimit = 1 + 10 + 1 + 8 + 10;
constexpr int kLinkHopLimit = 40;  // as the kernel's own limit for nested links

fs::path pathOf(const std::string& utf8) { return fs::u8path(utf8); }

// Length in the platform's native units (bytes for a char path, UTF-16 units for a wide one), the
// units kFileNameLimit is counted in.
size_t nativeLength(const std::string& utf8) { return pathOf(utf8).native().size(); }

// The random value is printed as at least 8 zero-padded hex digits, the tag writerOfTemporary
// expects after the dash.
std::string randomTag() {
    std::random_device device;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
    return text;
}

// The part of every temporary name of this target before the writer's process id.
std::string temporaryPrefix(const std::string& fileName) {
    std::string prefix = fileName;
    // Cuts the name from its end until the longest possible temporary suffix still fits in 255
    // units; a short name is kept whole.
    while (!prefix.empty() && nativeLength(prefix) + kTemporarySuffixLimit > kFileNameLimit) {
        prefix.pop_back();
        // Never cut a UTF-8 sequence in two.
        while (!prefix.empty() && (static_cast<unsigned char>(prefix.back()) & 0xC0) == 0x80) prefix.pop_back();
        // Once the continuation bytes are gone, a lead byte (11xxxxxx) left at the end begins a
        // sequence that was cut, so it goes too.
        if (!prefix.empty() && (static_cast<unsigned char>(prefix.back()) & 0xC0) == 0xC0) prefix.pop_back();
    }
    return prefix + ".";
}

// The writer's process id in a temporary name of the target with `prefix`, or -1 when the
// name is something else.
long writerOfTemporary(const std::string& name, const std::string& prefix) {
    const std::string extension = kTemporaryExtension;
    // Example: prefix 'movie.mp4.' and name 'movie.mp4.1234-0a1b2c3d.kalo-part' leave the middle
    // '1234-0a1b2c3d', which gives 1234.
    if (name.size() <= prefix.size() + extension.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return -1;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    const size_t dash = middle.find('-');
    // The id must be 1 to 10 digits before the dash, followed by exactly 8 hex digits; any other
    // shape is some other file.
    if (dash == 0 || dash == std::string::npos || dash > 10 || middle.size() - dash - 1 != 8) return -1;
    for (size_t i = 0; i < middle.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(middle[i]);
        if (i == dash) continue;
        if (i < dash ? !std::isdigit(c) : !std::isxdigit(c)) return -1;
    }
    return std::stol(middle.substr(0, dash));
}

fs::path folderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

bool outputFileName(const std::string& target, std::string& file, std::string& error) {
    // '-' and 'pipe:' get their own message; after that, any protocol name FFmpeg reports other
    // than file is refused.
    if (target == "-" || target.rfind("pipe:", 0) == 0) {
        error = "Writing to a pipe is not supported: name an output file.";
        return false;
    }
    const char* protocol = avio_find_protocol_name(target.c_str());
    if (protocol && std::string(protocol) != "file") {
        error = "Cannot write '" + target + "': only local files can be written (this names the '" + protocol +
                "' protocol).";
        return false;
    }
    // A 'file:' prefix is stripped so the rest is used as a plain path; 'file:' alone leaves an
    // empty name and is refused.
    file = target.rfind("file:", 0) == 0 ? target.substr(5) : target;
    if (file.empty()) {
        error = "'" + target + "' names no file; name an output file.";
        return false;
    }
    return true;
}

std::string fileBehindLinks(const std::string& file) {
    fs::path path = pathOf(file);
    std::error_code ec;
    // Follows a chain of links for at most 40 hops, so a loop cannot go on; a relative link target
    // is taken from the link's own folder. A broken link ends at its missing target, so the output
    // is written there.
    for (int hop = 0; hop < kLinkHopLimit && fs::is_symlink(fs::symlink_status(path, ec)); ++hop) {
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : folderOf(path) / next;
    }
    return path.u8string();
}

bool checkOutputTarget(const std::string& file, const OutputTargetRules& rules, std::string& error) {
    std::error_code ec;
    // Checked at the path behind any links, so a link is judged by the file it leads to.
    const fs::path path = pathOf(fileBehindLinks(file));
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        error = "'" + file + "' is a folder; name an output file.";
        return false;
    }
    if (nativeLength(path.filename().u8string()) > kFileNameLimit) {
        error = "Cannot write '" + file + "': File name too long";
        return false;
    }
    const fs::path folder = folderOf(path);
    std::string reason;
    // A new file needs only an existing, writable folder; an existing one also needs overwrite
    // allowed by the rules and write permission on both the file and its folder.
    if (!fs::exists(status)) {
        if (!fs::is_directory(folder, ec)) {
            error = "Cannot write '" + file + "': its folder does not exist.";
            return false;
        }
        if (!platform::userMayWrite(folder.u8string(), reason)) {
            error = "Cannot write '" + file + "': " + reason;
            return false;
        }
        return true;
    }
    if (rules.neverOverwrite || !rules.overwrite) {
        error = "File '" + file + "' already exists" +
                (rules.neverOverwrite ? std::string(" (-n given).") : std::string("; use -y to overwrite it."));
        return false;
    }
    if (!platform::userMayWrite(path.u8string(), reason)) {
        error = "Cannot overwrite '" + file + "': " + reason;
        return false;
    }
    // The result is made beside the file and renamed over it, which needs the folder.
    if (!platform::userMayWrite(folder.u8string(), reason)) {
        error = "Cannot overwrite '" + file + "': no file can be made in its folder (" + reason + ")";
        return false;
    }
    return true;
}

bool checkOutputIsNotRead(const std::string& file, std::string& error) {
    // With no identity for the output the check passes; otherwise the identity is compared with
    // each file open for reading, which also catches another name or a link for the same file.
    const std::optional<platform::FileIdentity> output = platform::identityOfFile(file);
    if (!output) return true;
    const std::vector<platform::FileIdentity> reading = platform::filesOpenForReading();
    if (std::find(reading.begin(), reading.end(), *output) == reading.end()) return true;
    error = "The output '" + file + "' is the input file (or a file it reads); choose another name.";
    return false;
}

// Example: 'movie.mp4', process 1234 and tag '0a1b2c3d' give 'movie.mp4.1234-0a1b2c3d.kalo-part'.
std::string temporaryFileName(const std::string& fileName, long processId, const std::string& tag) {
    return temporaryPrefix(fileName) + std::to_string(processId) + "-" + tag + kTemporaryExtension;
}

OutputFile::OutputFile(std::string file)
    : file_(std::move(file)), claim_(std::make_unique<platform::PartialFileClaim>()) {
    // The destination is resolved once here, so the temporary's folder and the final rename both
    // use the file behind any links rather than the link itself.
    destination_ = fileBehindLinks(file_);
}

OutputFile::~OutputFile() {
    if (!done_) discard();
}

// A file is a candidate only when its name fits this target's prefix with a positive writer id and
// it is a regular file; partialFileIsAbandoned then decides from the path and that id, and a
// failed removal is passed over silently.
void OutputFile::removeAbandonedTemporaries() {
    const fs::path destination = pathOf(destination_);
    const std::string prefix = temporaryPrefix(destination.filename().u8string());
    std::error_code ec;
    for (fs::directory_iterator entry(folderOf(destination), ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string name = entry->path().filename().u8string();
        const long writer = writerOfTemporary(name, prefix);
        if (writer <= 0 || !entry->is_regular_file(ec)) continue;
        if (!platform::partialFileIsAbandoned(entry->path().u8string(), writer)) continue;
        std::error_code removed;
        const fs::path shown = destination.has_parent_path() ? destination.parent_path() / pathOf(name) : pathOf(name);
        if (fs::remove(entry->path(), removed))
            consoleLog().message(kLogInfo,
                                 "Removed '" + shown.u8string() + "', left by an earlier run that did not finish.");
    }
}

bool OutputFile::create(std::string& error) {
    // Old temporaries go first; the new name differs from other runs' by its process id and random
    // tag.
    removeAbandonedTemporaries();
    const fs::path destination = pathOf(destination_);
    const std::string name =
        temporaryFileName(destination.filename().u8string(), platform::currentProcessId(), randomTag());
    temporary_ = (destination.has_parent_path() ? destination.parent_path() / pathOf(name) : pathOf(name)).u8string();
    std::string reason;
    // On failure temporary_ is cleared, so a later discard removes nothing.
    if (!claim_->create(temporary_, reason)) {
        error = "Cannot create '" + temporary_ + "' beside the output: " + reason;
        temporary_.clear();
        return false;
    }
    // With done_ false, the destructor discards the temporary unless commit succeeds.
    done_ = false;
    platform::setUnfinishedFile(temporary_);
    return true;
}

bool OutputFile::commit(std::string& error) {
    std::error_code ec;
    // An existing destination's permissions carry over to the replacement before it is moved into
    // place.
    if (fs::exists(pathOf(destination_), ec)) platform::copyPermissions(destination_, temporary_);
    claim_->release();
    fs::rename(pathOf(temporary_), pathOf(destination_), ec);
    // A failed rename discards the temporary, so nothing partial stays beside the output.
    if (ec) {
        error = "Cannot move the finished file to '" + file_ + "': " + ec.message();
        discard();
        return false;
    }
    done_ = true;
    platform::setUnfinishedFile("");
    return true;
}

void OutputFile::discard() {
    claim_->release();
    // Empty when create failed or never ran; the claim is released either way, and done_ is set so
    // the destructor does not do this again.
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::remove(pathOf(temporary_), ec);
    }
    done_ = true;
    platform::setUnfinishedFile("");
}

}  // namespace kalo::converter
