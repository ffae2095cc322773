// Text subtitles through libass: the track's script header (styles) and every event given
// up front, each picture's images rendered at its time.
#include <cstdarg>

extern "C" {
#include <ass/ass.h>
}

#include <filesystem>
#include <string>

#include "converter/pipeline/text_subtitle_renderer.h"
#include "platform/executable_path.h"
#include "platform/text_encoding.h"

namespace kalo::converter {
namespace {

// The face shipped beside the programs (CJK with Latin): where the system's font provider
// has no face for a style's font, and a Windows machine or a bare Linux one may have none,
// the lines are still drawn, Chinese ones included.
std::string shippedFont() {
    const std::filesystem::path font = platform::executableDirectory() / "font" / "NotoSansCJKtc-Regular.otf";
    std::error_code error;
    return std::filesystem::is_regular_file(font, error) ? pathToUtf8(font) : std::string();
}

void quiet(int level, const char* format, va_list arguments, void* data) {
    (void)level;
    (void)format;
    (void)arguments;
    (void)data;
}

class LibassRenderer final : public TextSubtitleRenderer {
public:
    ~LibassRenderer() override {
        if (track_) ass_free_track(track_);
        if (renderer_) ass_renderer_done(renderer_);
        if (library_) ass_library_done(library_);
    }

    bool start(const SubtitleTrack& track, int width, int height) {
        library_ = ass_library_init();
        if (!library_) return false;
        ass_set_message_cb(library_, quiet, nullptr);
        ass_set_extract_fonts(library_, 1);
        renderer_ = ass_renderer_init(library_);
        if (!renderer_) return false;
        // The whole picture is the frame: a line may stand on a black bar of a fitted picture.
        ass_set_frame_size(renderer_, width, height);
        ass_set_storage_size(renderer_, width, height);
        const std::string fallback = shippedFont();
        ass_set_fonts(renderer_, fallback.empty() ? nullptr : fallback.c_str(), "sans-serif",
                      ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
        track_ = ass_new_track(library_);
        if (!track_) return false;
        std::string header = track.assHeader;
        ass_process_codec_private(track_, header.data(), static_cast<int>(header.size()));
        for (const SubtitleLine& line : track.lines) {
            for (std::string event : line.events) {
                ass_process_chunk(track_, event.data(), static_cast<int>(event.size()), line.startUs / 1000,
                                  std::max<long long>((line.endUs - line.startUs) / 1000, 1));
            }
        }
        return true;
    }

    bool render(std::int64_t timeUs, std::vector<TextImage>& images) override {
        int changed = 0;
        const ASS_Image* list = ass_render_frame(renderer_, track_, timeUs / 1000, &changed);
        if (changed == 0 && rendered_) return false;
        rendered_ = true;
        images.clear();
        for (const ASS_Image* image = list; image; image = image->next) {
            if (image->w < 1 || image->h < 1) continue;
            images.push_back(
                {image->dst_x, image->dst_y, image->w, image->h, image->stride, image->bitmap, image->color});
        }
        return true;
    }

private:
    ASS_Library* library_ = nullptr;
    ASS_Renderer* renderer_ = nullptr;
    ASS_Track* track_ = nullptr;
    bool rendered_ = false;
};

}  // namespace

std::unique_ptr<TextSubtitleRenderer> createTextSubtitleRenderer(const SubtitleTrack& track, int width, int height,
                                                                 std::string& error) {
    auto renderer = std::make_unique<LibassRenderer>();
    if (renderer->start(track, width, height)) return renderer;
    error = "Cannot start the subtitle renderer (libass)";
    return nullptr;
}

}  // namespace kalo::converter
