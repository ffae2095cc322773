/*
 * Copies file tags, stream tags and flags, and chapters from the source's demuxer context into the
 * muxer's, all through one filter that drops tags measured of the source's encoding. Stream tags
 * may also gain a handler name for MP4 and MOV. Chapters are shifted and clipped to the output's
 * time window.
 */
#include "converter/pipeline/output_metadata.h"

#include <algorithm>
#include <cctype>
#include <string>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace kalo::converter {
namespace {

std::string lowerCase(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Tags that describe the source file's encoding rather than its content.
bool describesTheSource(const char* key) {
    const std::string name = lowerCase(key);
    // "rotate": the conversion turns the picture upright. The rest Matroska's muxers
    // measure per stream (mkvmerge's statistics), or the muxer writes of its own.
    for (const char* measured : {"rotate", "duration", "bps", "encoder", "number_of_frames", "number_of_bytes",
                                 "major_brand", "minor_version", "compatible_brands"})
        if (name == measured) return true;
    // rfind at position 0 tests only for a prefix. "_STATISTICS_TAGS" lowers to "_statistics_tags"
    // and matches, as does "BPS-eng".
    return name.rfind("_statistics_", 0) == 0 || name.rfind("bps-", 0) == 0 || name.rfind("duration-", 0) == 0 ||
           name.rfind("number_of_", 0) == 0;
}

void copyTags(const AVDictionary* from, AVDictionary** to) {
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // steps through the dictionary in order.
    while ((entry = av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX)))
        if (!describesTheSource(entry->key)) av_dict_set(to, entry->key, entry->value, 0);
}

}  // namespace

void copyFileTags(const AVFormatContext* from, AVFormatContext* to) { copyTags(from->metadata, &to->metadata); }

void copyStreamTags(const AVStream* from, AVStream* to, const AVOutputFormat* container) {
    copyTags(from->metadata, &to->metadata);
    const std::string name = container && container->name ? container->name : "";
    const AVDictionaryEntry* title = av_dict_get(from->metadata, "title", nullptr, 0);
    // This happens only when the source has no handler name of its own; one it has was already
    // copied above.
    if ((name == "mp4" || name == "mov") && title && !av_dict_get(from->metadata, "handler_name", nullptr, 0))
        av_dict_set(&to->metadata, "handler_name", title->value, 0);
    // Default, forced, hearing impaired, commentary ...; a cover picture is not one here.
    to->disposition = from->disposition & ~AV_DISPOSITION_ATTACHED_PIC;
}

bool copyChapters(const AVFormatContext* from, AVFormatContext* to, std::int64_t startUs,
                  std::optional<std::int64_t> durationUs) {
    for (unsigned i = 0; i < from->nb_chapters; ++i) {
        const AVChapter* chapter = from->chapters[i];
        // The window's bounds, in the chapter's own time base. With a 1/1000 time base, startUs 10
        // s and durationUs 30 s, shift is 10000 and limit is 30000. A chapter at 5000..20000
        // becomes 0..10000. One at 45000..50000 gets start 35000 and end 30000, and is dropped.
        const std::int64_t shift = av_rescale_q(startUs, AV_TIME_BASE_Q, chapter->time_base);
        const std::int64_t limit =
            durationUs ? av_rescale_q(*durationUs, AV_TIME_BASE_Q, chapter->time_base) : INT64_MAX;
        const std::int64_t start = std::max<std::int64_t>(chapter->start - shift, 0);
        const std::int64_t end = std::min<std::int64_t>(chapter->end - shift, limit);
        if (end <= start && chapter->end > chapter->start) continue;  // outside the window
        // This catches zero-length chapters, which the test above lets through, when they start at
        // or past the window's end.
        if (chapter->start - shift >= limit) continue;
        auto* copy = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!copy) return false;
        copy->id = chapter->id;
        copy->time_base = chapter->time_base;
        copy->start = start;
        copy->end = std::max(end, start);
        copyTags(chapter->metadata, &copy->metadata);
        // The muxer's context owns its chapters and frees them with itself.
        auto* grown = static_cast<AVChapter**>(av_realloc_array(to->chapters, to->nb_chapters + 1, sizeof(AVChapter*)));
        if (!grown) {
            av_dict_free(&copy->metadata);
            av_free(copy);
            return false;
        }
        to->chapters = grown;
        to->chapters[to->nb_chapters++] = copy;
    }
    return true;
}

}  // namespace kalo::converter
