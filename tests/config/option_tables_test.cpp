#include <gtest/gtest.h>

#include <cctype>

#include "config/json_base.h"
#include "config/option_tables.h"
#include "platform/text_encoding.h"

namespace {

// The tables read the process-wide configuration; each test restores what it changes.
class OptionTables : public testing::Test {
protected:
    void SetUp() override {
        saved = uiConfig->document;
        uiConfig->loadEmbedded();
        buildStartupOptionTables();
        refreshOptionTables();
    }
    void TearDown() override {
        uiConfig->document = saved;
        buildStartupOptionTables();
        refreshOptionTables();
    }
    nlohmann::json saved;
};

TEST_F(OptionTables, RowsComeFromTheDocumentInOrder) {
    ASSERT_EQ(filterTable.size(), 11u);
    EXPECT_EQ(filterTable[0], StringPair("", "无滤镜"));
    EXPECT_EQ(filterTable[10], StringPair("Valencia.cube", "实光"));
    ASSERT_EQ(modeKeys.size(), 3u);
    EXPECT_EQ(modeKeys[0], L"");
    EXPECT_EQ(modeKeys[2], L"landscape");
    EXPECT_EQ(depthLevelTable, (std::vector<std::wstring>{L":dl=25", L":dl=27"}));
    ASSERT_EQ(outputTable.size(), 6u);
    // Output choice 4 is 2160P at the second bitrate.
    EXPECT_EQ(outputTable[4].name, L"2160P 低画质");
    EXPECT_EQ(resolutionTable.at(outputTable[4].resolutionIndex), L"3840:2160");
    EXPECT_EQ(bitrateTable.at(outputTable[4].bitrateIndex), L"6");
}

// The document's five formats first, as it lists them, then the other containers.
const std::vector<std::string> allExtensions = {".mp4",  ".mov", ".avi", ".rmvb", ".mkv", ".webm", ".m4v", ".ts",
                                                ".m2ts", ".mts", ".mpg", ".mpeg", ".vob", ".wmv",  ".flv", ".3gp"};

TEST_F(OptionTables, ExtensionTableKeepsTheDocumentsFormatsFirstThenAddsContainers) {
    std::vector<std::string> extensions;
    for (const auto& row : extensionTable) extensions.push_back(row.second);
    EXPECT_EQ(extensions, allExtensions);
    EXPECT_EQ(extensionTable[0], StringPair("MP4视频", ".mp4"));
    EXPECT_EQ(extensionTable[3], StringPair("RMVB视频", ".rmvb"));
    EXPECT_EQ(extensionTable[4], StringPair("MKV视频", ".mkv"));
    EXPECT_EQ(extensionTable[5], StringPair("WEBM视频", ".webm"));

    // A document that names one of them itself keeps its row, and it is not listed twice.
    uiConfig->document["PARAM_EXT"]["array"].push_back({{"name", "WebM"}, {"ext", ".webm"}});
    refreshOptionTables();
    ASSERT_EQ(extensionTable.size(), allExtensions.size());
    EXPECT_EQ(extensionTable[5], StringPair("WebM", ".webm"));
}

TEST_F(OptionTables, FileDialogFilterBytes) {
    using namespace std::string_literals;
    extensionTable = {{"MP4视频", ".mp4"}, {"RMVB视频", ".rmvb"}};
    EXPECT_EQ(buildFileDialogFilter(),
              "所有支持格式\0*.mp4;*.rmvb\0MP4视频(*.mp4)\0*.mp4\0RMVB视频(*.rmvb)\0*.rmvb\0\0"s);
    extensionTable.clear();
    EXPECT_EQ(buildFileDialogFilter(), "所有支持格式\0\0"s);
}

TEST_F(OptionTables, SupportedVideoByExtensionInAnyCase) {
    for (const std::string& extension : allExtensions) {
        std::string upper = extension, mixed = extension;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        mixed[1] = upper[1];
        for (const std::string& name : {extension, upper, mixed}) {
            EXPECT_TRUE(isSupportedVideo(kalo::utf8ToWide("/片段/clip" + name))) << name;
        }
    }
    const wchar_t* refused[] = {
        L"/videos/noextension",
        L"/videos.mp4/file",
        L"archive.mp4.zip",
        L"backup.mkv.bak",
        L"picture.webp",
        L"page.tsx",
        L"song.mp3",
        L"audio.mpga",
        L".mp4",  // a hidden file named ".mp4" has no extension
    };
    for (const wchar_t* path : refused) {
        EXPECT_FALSE(isSupportedVideo(path)) << kalo::wideToUtf8(path);
    }
}

TEST_F(OptionTables, MissingListsGiveEmptyTablesAndBadRowsThrow) {
    uiConfig->document.erase("PARAM_MOD");
    testing::internal::CaptureStdout();
    refreshOptionTables();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(outputTable.empty());

    uiConfig->document["PARAM_CONVOPT"]["bitrate"] = nlohmann::json::array({"10", 6});
    EXPECT_THROW(readStringList("bitrate"), nlohmann::json::type_error);
}

}  // namespace
