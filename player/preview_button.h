#pragma once
// The thumbnail button of the converter screen: a still picture from a fifth into the
// source, a hover image over it while the pointer is on it, and a press that opens the
// preview window. Draws nothing before a source is open.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "player/ffmpeg_helper.h"
#include "player/video_layout.h"
#include "widgets/button_base.h"

// Where a picture of the shape `picture` (as it is seen, player/video_layout.h), turned by
// `rotation` degrees about the rectangle's centre, is drawn on a thumbnail button: as high
// as the button and centred across it (it may overflow both sides); turned a quarter, its
// rectangle is scaled so the turned picture stands in the button's height.
SDL_Rect thumbnailRect(SDL_Rect button, DisplaySize picture, int rotation);
// Where the still's view of size `view` is drawn inside `still`, the rectangle the source's
// picture of sourceWidth x sourceHeight takes: the same rectangle for a view of the source's
// size, else the view at the same pixel shape, as large as fits, centred (a full-width side
// by side is letterboxed).
SDL_Rect stillViewRect(SDL_Rect still, int sourceWidth, int sourceHeight, SDL_Rect view);

class PreviewButton : public ButtonBase {
public:
    // Opens a child window hosting the named scene at the given size (the scene manager's
    // openWindow).
    using OpenCallback = std::function<void(std::string, glm::ivec2)>;
    static constexpr int previewWidth = 880;
    static constexpr int previewHeight = 540;

    // `hoverImagePath`: the image drawn over the thumbnail on hover ("KALO_PLAYBACK").
    PreviewButton(SDL_Renderer* renderer, glm::ivec2 size, glm::ivec2 position, std::shared_ptr<FFmpegHelper> engine,
                  const std::string& hoverImagePath, OpenCallback onOpen = {});
    ~PreviewButton() override;

    void render() override;
    // Inside, with a source open: opens the preview ("SCENE_NAME_PLAYER", 880 x 540).
    bool onPress(glm::ivec2 point) override;
    // The thumbnail keeps the place it was built at.
    void setPosition(glm::ivec2 position) override;
    // Also the hover state.
    bool isInside(glm::ivec2 point) override;

    // After a new source was opened: takes the picture at 20 % (bounded wait, see
    // FFmpegHelper::captureThumbnail), leaves the engine at the first frame, paused, and
    // fits the thumbnail to the button. Without a picture the button shows none.
    void makeThumbnail();
    // The same without waiting: the engine decodes the picture while the window goes on,
    // and the button takes it up in the first render after it came (thumbnailDue says
    // when, also while the still's 3D view is being made). Until then the button shows no picture; a press first
    // finishes the capture, so the preview never starts in the middle of it.
    void startThumbnail();
    bool thumbnailDue() const;

    std::shared_ptr<FFmpegHelper> engine;
    SDL_Texture* hoverImage = nullptr;  // owned
    SDL_Rect hoverRect{0, 0, 0, 0};
    bool hoverShown = false;
    SDL_Texture* thumbImage = nullptr;  // the engine's thumbnailTexture, not owned
    SDL_Rect thumbRect{0, 0, 0, 0};
    OpenCallback onOpen;

private:
    // Finishes a started capture, waiting at most `waitMs`; shows its picture once done.
    void takeThumbnail(std::uint32_t waitMs);
};
