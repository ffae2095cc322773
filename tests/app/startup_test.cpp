// Starts the real application under the virtual display and checks what a user sees of
// start-up and shutdown: the window, its title and size, a clean exit and the profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app_process.h"

namespace {

namespace fs = std::filesystem;

class Startup : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kalo-startup-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path program() const { return fs::path(KALO_BIN_DIR) / "kalo-converter"; }
    fs::path profile() const { return root / "home" / ".local" / "share" / "kalo-converter" / "KALO_profiles.json"; }

    fs::path root;
};

TEST_F(Startup, OpensTheMainWindowAndEndsCleanlyOnEscapeOrClose) {
    for (const bool useCloseButton : {false, true}) {
        fs::remove_all(root / "home" / ".local");
        AppProcess app = AppProcess::start(program(), KALO_BIN_DIR, root / "home", root / "out.txt");
        const unsigned long window = findWindowOf(app.pid, 20);
        ASSERT_NE(window, 0u) << app.output();
        int width = 0, height = 0;
        ASSERT_TRUE(windowSize(window, width, height)) << "the window shown first is gone";
        EXPECT_EQ(width, 1152);
        EXPECT_EQ(height, 648);
        EXPECT_EQ(windowTitle(window), "KALO 3D 视频转换器");

        if (useCloseButton)
            requestClose(window);
        else
            pressKey(window, "Escape");
        EXPECT_EQ(app.waitForExit(20), 0) << app.output();

        const std::string out = app.output();
        EXPECT_NE(out.find("init SDL success\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Renderer Mode: "), std::string::npos) << out;

        std::ifstream in(profile());
        ASSERT_TRUE(in.good()) << "no profile at " << profile();
        const auto document = nlohmann::json::parse(in);
        const auto& section = document.at("PARAM_USER_SETTING");
        for (const char* key : {"Filter_option", "Setting_option", "Output_option"}) {
            EXPECT_TRUE(section.at(key).is_number_integer()) << key;
        }
    }
}

TEST_F(Startup, OverrideFileInTheWorkingDirectorySetsTitleAndSize) {
    fs::create_directories(root / "work");
    std::ofstream(root / "work" / "kalo_conv_UI.json")
        << R"({"PARAM_OTHER": {"KALO_BRAND": "覆盖 标题", "defaultWindowSizeX": 640,
                               "defaultWindowSizeY": 360}})";
    AppProcess app = AppProcess::start(program(), root / "work", root / "home", root / "out.txt");
    const unsigned long window = findWindowOf(app.pid, 20);
    ASSERT_NE(window, 0u) << app.output();
    int width = 0, height = 0;
    ASSERT_TRUE(windowSize(window, width, height)) << "the window shown first is gone";
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_EQ(windowTitle(window), "覆盖 标题");
    pressKey(window, "Escape");
    EXPECT_EQ(app.waitForExit(20), 0);
    EXPECT_NE(app.output().find("Successfully read file:kalo_conv_UI.json"), std::string::npos);
}

// The virtual display has no graphics hardware: its OpenGL is llvmpipe, which the main
// window leaves for SDL's software renderer, unless the person named a driver.
TEST_F(Startup, WithoutGraphicsHardwareTheWindowIsDrawnInSoftwareUnlessADriverIsChosen) {
    const struct {
        const char* chosenDriver;
        const char* reportedDriver;
        bool softwareLine;
    } cases[] = {{nullptr, "software", true}, {"opengl", "opengl", false}};
    for (const auto& c : cases) {
        kalo::test::ProcessSetup setup;
        setup.outputFile = root / "out.txt";
        setup.workingDirectory = KALO_BIN_DIR;
        setup.unset = {"XDG_DATA_HOME", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"};
        setup.environment = {{"HOME", (root / "home").string()}, {"SDL_AUDIODRIVER", "dummy"}};
        if (c.chosenDriver) setup.environment.emplace_back("SDL_RENDER_DRIVER", c.chosenDriver);
        AppProcess app = AppProcess::start({program().string()}, setup);
        const unsigned long window = findWindowOf(app.pid, 20);
        ASSERT_NE(window, 0u) << app.output();
        pressKey(window, "Escape");
        EXPECT_EQ(app.waitForExit(20), 0) << app.output();
        const std::string out = app.output();
        EXPECT_NE(out.find(std::string("Renderer dirver: ") + c.reportedDriver + "\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("No graphics hardware (llvmpipe") != std::string::npos, c.softwareLine) << out;
        EXPECT_NE(out.find("TARGETTEXTURE"), std::string::npos) << out;
    }
}

// The main window appears once, as itself: made hidden, shown when its renderer is ready.
// (An OpenGL renderer recreates the window it is made for; a window shown before that
// flashed up, vanished and came back as another window.)
TEST_F(Startup, TheMainWindowAppearsOnce) {
    WindowMapWatch watch;
    AppProcess app = AppProcess::start(program(), KALO_BIN_DIR, root / "home", root / "out.txt");
    const unsigned long window = findWindowOf(app.pid, 20);
    ASSERT_NE(window, 0u) << app.output();
    const std::vector<unsigned long> shown = watch.mappedBySameClientAs(window);
    EXPECT_EQ(shown, std::vector<unsigned long>{window}) << shown.size() << " windows were shown";
    pressKey(window, "Escape");
    EXPECT_EQ(app.waitForExit(20), 0) << app.output();
}

TEST_F(Startup, MalformedProfileIsReplacedAndNeverStopsTheProgram) {
    fs::create_directories(profile().parent_path());
    std::ofstream(profile()) << "{\"PARAM_USER_SETTING\": [";
    AppProcess app = AppProcess::start(program(), KALO_BIN_DIR, root / "home", root / "out.txt");
    const unsigned long window = findWindowOf(app.pid, 20);
    ASSERT_NE(window, 0u) << app.output();
    pressKey(window, "Escape");
    EXPECT_EQ(app.waitForExit(20), 0);
    EXPECT_NE(app.output().find(": get error"), std::string::npos) << app.output();
    std::ifstream in(profile());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), R"({"PARAM_USER_SETTING":{"Filter_option":0,"Output_option":0,"Setting_option":0}})");
}

}  // namespace
