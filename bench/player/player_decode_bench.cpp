// Plays a clip through the preview engine's reader and decoder threads with pacing off and
// prints how fast the pictures came: "view=V frames=N seconds=S fps=F". With "paced" the
// clip plays at its own rate, as the preview plays it in its window at the opening size, and
// the line adds the pictures shown and those that came more than a frame period late:
// "late=L of=N".
//
//   kalo-player-decode-bench clip.mp4 [rounds] [2d|anaglyph|sbs|depth] [paced]
//
// Each round opens the clip afresh and waits for the end of the stream; the best round is
// printed (paced: the last round's lateness). Nothing is drawn: this measures demuxing, decoding, the 3D view's depth
// work on the decoder thread (the job's defaults: mixed scenes, dl=25, half-width side by side) and the hand-over of
// pictures.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/ffmpeg_helper.h"
#include "player/player_window.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s clip [rounds] [view] [paced]\n", argv[0]);
        return 2;
    }
    const std::string clip = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const char* const names[previewViewCount] = {"2d", "anaglyph", "sbs", "depth"};
    const std::string asked = argc > 3 ? argv[3] : "2d";
    int view = -1;
    for (int i = 0; i < previewViewCount; ++i)
        if (asked == names[i]) view = i;
    if (view < 0) {
        std::fprintf(stderr, "unknown view %s (2d, anaglyph, sbs or depth)\n", asked.c_str());
        return 2;
    }

    const bool pacing = argc > 4 && std::string(argv[4]) == "paced";
    double bestSeconds = 0;
    std::uint64_t late = 0;
    std::uint64_t paced = 0;
    std::int64_t frames = 0;
    FFmpegHelper engine;
    engine.setView(previewViewOf(view));
    for (int round = 0; round < rounds; ++round) {
        engine.setPacing(pacing);
        const auto start = std::chrono::steady_clock::now();
        const int result = engine.open(clip, nullptr);
        if (result != 0) {
            std::fprintf(stderr, "cannot open %s (%d)\n", clip.c_str(), result);
            return 1;
        }
        if (pacing) {
            // As the preview window lays it out at its opening size: the views are made at
            // the size they are drawn.
            const PreviewLayout layout = PreviewLayout::of(880, 540);
            engine.setDisplayScale(1.0f);
            engine.layoutVideo(layout.videoArea.x, layout.videoArea.y);
        }
        while (!engine.ended()) SDL_Delay(1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames = engine.position();
        late = engine.latePictures();
        paced = engine.pacedPictures();
        engine.release();
        if (round == 0 || seconds < bestSeconds) bestSeconds = seconds;
    }
    std::printf("view=%s frames=%lld seconds=%.3f fps=%.1f", names[view], static_cast<long long>(frames), bestSeconds,
                static_cast<double>(frames) / bestSeconds);
    if (pacing)
        std::printf(" late=%llu of=%llu", static_cast<unsigned long long>(late),
                    static_cast<unsigned long long>(paced));
    std::printf("\n");
    return 0;
}
