#pragma once
// Helpers of the engine tests: bounded waiting, drawing the engine on a software canvas
// until something holds, and reading a picture's values.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/ffmpeg_helper.h"
#include "software_canvas.h"

namespace enginetest {

// How long a test waits for the engine to get somewhere it will get to (a picture, the end
// of a short clip): far beyond what a loaded machine takes, so that only a hang runs out.
constexpr Uint32 engineWaitMs = 30000;

// Polls `condition` every 2 ms for at most `limitMs`; returns its last value.
bool waitUntil(const std::function<bool()>& condition, Uint32 limitMs = engineWaitMs);

// Calls the render step until `condition` holds or `limitMs` passed.
bool renderUntil(FFmpegHelper& engine, kalo::test::SoftwareCanvas& canvas, const std::function<bool()>& condition,
                 Uint32 limitMs = engineWaitMs);

// The most pictures a decoder pacing at `fps` can have shown since `since` (SDL ticks): how
// far playback may have run on while the test was held up (a loaded machine).
int picturesPacedSince(Uint32 since, double fps);

// The mean of plane `plane` of the engine's current picture (the decoded one, or its
// filtered form when `filtered`), read under the pictures' lock; -1 when there is none.
double meanOfPlane(FFmpegHelper& engine, int plane, bool filtered = false);

// The luma plane of the engine's current (or filtered) 8-bit picture, row after row without
// padding; empty when there is no picture.
std::vector<std::uint8_t> lumaOf(FFmpegHelper& engine, bool filtered = false);

// The pixel format of the engine's current (or filtered) picture; -1 when none.
int pictureFormat(FFmpegHelper& engine, bool filtered = false);

// The frame number written into the current picture of "numbered1000.mp4".
int currentFrameNumber(FFmpegHelper& engine);

}  // namespace enginetest
