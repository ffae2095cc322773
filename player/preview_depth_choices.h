#pragma once
// The job's choices the preview's 3D views follow, so that they show what the conversion
// will write: the 3D mode (scene prior), the strength and the output layout. The screen
// hands them to the engine from the job record; the engine turns them into the `depth`
// filter's options of each view.
#include <string>

#include "player/preview_view.h"

struct PreviewDepthChoices {
    std::string scenePrior;           // the mode's key: "" (mixed), "portrait", "landscape"
    std::string strength = ":dl=25";  // the depth level's option text, as the job writes it
    std::string layout = "sbs";       // the job's outputmode

    bool operator==(const PreviewDepthChoices& other) const {
        return scenePrior == other.scenePrior && strength == other.strength && layout == other.layout;
    }
    bool operator!=(const PreviewDepthChoices& other) const { return !(*this == other); }
};

// From the job record's indices into modeKeys, depthLevelTable and the layout menu (the
// menu places of kalo/depth/output_layouts.h, as outputLayouts() lists them); an index
// outside its table keeps that choice's default, as the command line would refuse it.
PreviewDepthChoices depthChoicesOf(int modeIndex, int depthLevelIndex, int layoutIndex);

// The `depth` filter options ("outputmode=...[:mode=...][:dl=N]") of a 3D view; "" for 2D.
// The side-by-side view shows the two views as the job's layout carries them when that
// shows both as they are (showsBothViewsFlat), else side by side at half width.
std::string depthViewOptions(PreviewView view, const PreviewDepthChoices& choices);
