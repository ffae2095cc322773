#pragma once
// The preview's views of the source: the picture itself (2D) or one of the 3D forms the
// converter makes of it. The order is the order a click on the view button (or the key V)
// walks through, and the number kept in the profile.
#include <string>

enum class PreviewView { Flat = 0, Anaglyph = 1, SideBySide = 2, DepthMap = 3 };

constexpr int previewViewCount = 4;

// The view after `view` in the cycle (the depth map is followed by 2D again).
PreviewView nextPreviewView(PreviewView view);
// A stored number as a view; anything outside 0..3 is 2D.
PreviewView previewViewOf(int number);
// The key of the view's name in "PARAM_PLAYBUTTON" of the UI document ("view_2d", ...).
const char* previewViewTextKey(PreviewView view);

// The view the profile keeps ("PARAM_USER_SETTING", "Preview_view"); 2D when the profile
// has none (an older profile) or no profile is loaded.
PreviewView storedPreviewView();
void storePreviewView(PreviewView view);
