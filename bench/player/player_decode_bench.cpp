// Plays a clip through the preview engine's reader and decoder threads with pacing off and
// prints how fast the pictures came: "view=V frames=N seconds=S fps=F".
//
//   kalo-player-decode-bench clip.mp4 [rounds] [2d|anaglyph|sbs|depth]
//
// Each round opens the clip afresh and waits for the end of the stream; the best round is
// printed. Nothing is drawn: this measures demuxing, decoding, the 3D view's depth work on
// the decoder thread (the job's defaults: mixed scenes, dl=25, half-width side by side) and
// the hand-over of pictures.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "player/ffmpeg_helper.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s clip [rounds]\n", argv[0]);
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

    double bestSeconds = 0;
    std::int64_t frames = 0;
    FFmpegHelper engine;
    engine.setView(previewViewOf(view));
    for (int round = 0; round < rounds; ++round) {
        engine.pacing = false;
        const auto start = std::chrono::steady_clock::now();
        const int result = engine.open(clip, nullptr);
        if (result != 0) {
            std::fprintf(stderr, "cannot open %s (%d)\n", clip.c_str(), result);
            return 1;
        }
        while (!engine.ended) SDL_Delay(1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames = engine.position;
        engine.release();
        if (round == 0 || seconds < bestSeconds) bestSeconds = seconds;
    }
    std::printf("view=%s frames=%lld seconds=%.3f fps=%.1f\n", names[view], static_cast<long long>(frames), bestSeconds,
                static_cast<double>(frames) / bestSeconds);
    return 0;
}
