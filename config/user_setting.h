#pragma once
// The user profile: the last choice of each pull-down of the option bar, kept as option
// indices in "KALO_profiles.json" under the per-user local data folder. Read once at
// start-up, changed in memory, written once when the object is destroyed.
#include <filesystem>
#include <memory>
#include <string>

#include "config/json_base.h"

class UserSetting : public JSONBase {
public:
    // Profile in <local data folder>/kalo-converter/KALO_profiles.json.
    UserSetting();
    // Profile in <folder>/KALO_profiles.json (the folder is created when missing).
    explicit UserSetting(const std::filesystem::path& folder);
    ~UserSetting();

    UserSetting(const UserSetting&) = delete;
    UserSetting& operator=(const UserSetting&) = delete;

    // kind 0 filter, 1 3D mode, 2 output, 3 output layout, 4 the preview's view; other
    // kinds use the empty key.
    static constexpr int previewViewKind = 4;  // "Preview_view"
    int getOption(const std::string& section, int kind);
    // True when the profile holds a number for that choice. The layout and the preview's
    // view came after the other choices: an older profile has none, which means the
    // default and is no error.
    bool hasOption(const std::string& section, int kind) const;
    void setOption(const std::string& section, int kind, int value);
    // Choices kept as words: the subtitles to burn in ("Subtitle_choice": "off", or the chosen
    // track's language, so that the next source in that language gets its track). Empty when
    // the profile holds no word for `key` (never chosen, or an older profile).
    static constexpr const char* subtitleChoiceKey = "Subtitle_choice";
    std::string getWord(const std::string& section, const std::string& key) const;
    void setWord(const std::string& section, const std::string& key, const std::string& value);
    // Writes the whole document compactly. The file is replaced atomically: a temporary
    // file beside it is written, flushed and renamed, so a kill never leaves it half written.
    void save();

    const std::string& path() const { return profilePath; }

    static const char* const defaultProfileText;
    static const char* const sectionName;  // "PARAM_USER_SETTING"

private:
    std::string profilePath;  // UTF-8
};

extern std::shared_ptr<UserSetting> userSetting;
