#include "player/preview_view.h"

#include "config/user_setting.h"

PreviewView nextPreviewView(PreviewView view) { return previewViewOf((static_cast<int>(view) + 1) % previewViewCount); }

PreviewView previewViewOf(int number) {
    return number > 0 && number < previewViewCount ? static_cast<PreviewView>(number) : PreviewView::Flat;
}

const char* previewViewTextKey(PreviewView view) {
    switch (view) {
    case PreviewView::Anaglyph:
        return "view_anaglyph";
    case PreviewView::SideBySide:
        return "view_sbs";
    case PreviewView::DepthMap:
        return "view_depth";
    case PreviewView::Flat:
        break;
    }
    return "view_2d";
}

PreviewView storedPreviewView() {
    if (!userSetting || !userSetting->hasOption(UserSetting::sectionName, UserSetting::previewViewKind))
        return PreviewView::Flat;
    return previewViewOf(userSetting->getOption(UserSetting::sectionName, UserSetting::previewViewKind));
}

void storePreviewView(PreviewView view) {
    if (userSetting)
        userSetting->setOption(UserSetting::sectionName, UserSetting::previewViewKind, static_cast<int>(view));
}
