#pragma once
// The 3D layouts a conversion can write, in the order of the "3D 格式" menu: the rows of the
// depth library's layout table (kalo/depth/output_layouts.h) that have a menu place, as the
// application's wide-text code reads them. Index 0, the half-width side by side, is the
// default and what every older profile meant.
#include <string>
#include <vector>

struct OutputLayout {
    std::string textKey;      // the menu item's text in "PARAM_MENUBAR": "layout_" and the mode
    std::wstring mode;        // the depth filter's outputmode
    std::wstring nameSuffix;  // after the source's name in a derived output name: "_SBS", ...
};

const std::vector<OutputLayout>& outputLayouts();

// True when `index` names a layout.
bool isOutputLayout(int index);

// The whole output picture's size ("W:H", as the scale filter takes it) for a layout whose
// eyes are each shown at `eyeSize` ("W:H"): the layout's size rule, with the eye as the
// picture reaching the depth filter (full-width views double the width, full-height views
// the height, and a VR180 eye is a square half sphere as high as the eye).
std::wstring layoutOutputSize(int layout, const std::wstring& eyeSize);
