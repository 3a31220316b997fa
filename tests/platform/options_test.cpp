// The command line, its arguments, scripted input and the fitted window.
#include <gtest/gtest.h>

#include "platform/ShellOptions.h"

namespace {
// Puts a program name in front as argv[0], so each test lists just the arguments under test. The
// vector is taken by value: the insertion changes a copy, and the loops below can still print the
// row's own args[0]. The array has no closing null pointer, so argc alone marks its end.
bool parse(std::vector<const char*> args, ShellOptions& o, std::string* error = nullptr) {
    args.insert(args.begin(), "vavivazir");
    return parseShellOptions(static_cast<int>(args.size()), args.data(), o, error);
}
}  // namespace

TEST(ShellOptions, TestHooksAndFolders) {
    // The environment can select the dialog backend too, so a value left in the caller's shell
    // could decide dialogMode in place of the options.
    unsetenv("VV_DIALOGS");
    unsetenv("VV_DIALOG_SCRIPT");
    ShellOptions o;
    // Values come in both forms, "--config=/c" and "--documents /d". --no-throttle takes no value,
    // so photo.jpg after it stays an argument, and "--" ends the options, which lets --odd.jpg
    // through as a file name.
    ASSERT_TRUE(parse({"--documents", "/d", "--config=/c", "--resources", "/r", "--pictures", "/p", "--frames", "12",
                       "--screenshot", "/s.png", "--dialog-script", "1200px;OK", "--no-throttle", "photo.jpg",
                       "--", "--odd.jpg"},
                      o));
    EXPECT_EQ(o.documents, "/d");
    EXPECT_EQ(o.config, "/c");
    EXPECT_EQ(o.resources, "/r");
    EXPECT_EQ(o.pictures, "/p");
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.screenshot, "/s.png");
    EXPECT_EQ(o.dialogMode, DialogMode::Scripted);  // a script implies the scripted backend
    EXPECT_EQ(o.dialogScript, "1200px;OK");
    EXPECT_FALSE(o.throttle);
    EXPECT_EQ(o.arguments, (std::vector<std::string>{"photo.jpg", "--odd.jpg"}));
}

TEST(ShellOptions, EnvironmentSelectsTheDialogBackendAndOptionsWin) {
    setenv("VV_DIALOGS", "script", 1);
    setenv("VV_DIALOG_SCRIPT", "Download", 1);
    ShellOptions o;
    ASSERT_TRUE(parse({}, o));
    EXPECT_EQ(o.dialogMode, DialogMode::Scripted);
    EXPECT_EQ(o.dialogScript, "Download");
    ShellOptions p;
    // VV_DIALOGS still says "script" here, so Zenity can only come from the option.
    ASSERT_TRUE(parse({"--dialogs", "zenity"}, p));
    EXPECT_EQ(p.dialogMode, DialogMode::Zenity);
    // The environment belongs to the whole process; later tests would inherit these values.
    unsetenv("VV_DIALOGS");
    unsetenv("VV_DIALOG_SCRIPT");
}

// A run with any option for tests keeps out of the single-instance channel, unless the environment
// asks for it; the folder and window options are a user's and keep it.
TEST(ShellOptions, TestRunsKeepOutOfTheInstanceChannel) {
    unsetenv("VV_DIALOGS");
    unsetenv("VV_DIALOG_SCRIPT");
    unsetenv("VV_DIALOG_LOG");
    // The last three rows fix the precedence: "1" lets a run with test options join, "0" keeps a
    // plain run out, and --no-single-instance beats even "1".
    struct Case {
        std::vector<const char*> args;
        const char* env;  // VV_SINGLE_INSTANCE, null unset
        bool joins;
    } cases[] = {
        {{}, nullptr, true},
        {{"--documents", "/d", "--config", "/c", "--size", "640x960", "--ui-scale", "2", "a.jpg"}, nullptr, true},
        {{"--frames", "5"}, nullptr, false},
        {{"--screenshot", "/s.png"}, nullptr, false},
        {{"--dialogs", "script"}, nullptr, false},
        {{"--dialog-script", "OK"}, nullptr, false},
        {{"--dialog-log", "/l"}, nullptr, false},
        {{"--input", "3 tap 1 1"}, nullptr, false},
        {{"--no-throttle"}, nullptr, false},
        {{"--frames", "5", "--dialogs", "script"}, "1", true},
        {{}, "0", false},
        {{"--no-single-instance"}, "1", false},
    };
    for (const Case& c : cases) {
        // Set or cleared for every row, so that no row sees the value of the one before.
        if (c.env) setenv("VV_SINGLE_INSTANCE", c.env, 1);
        else unsetenv("VV_SINGLE_INSTANCE");
        ShellOptions o;
        ASSERT_TRUE(parse(c.args, o));
        // Two rows have no arguments, where args[0] would read past the end of an empty vector.
        EXPECT_EQ(o.joinsInstanceChannel(), c.joins) << (c.args.empty() ? "(none)" : c.args[0]) << " env "
                                                     << (c.env ? c.env : "-");
    }
    unsetenv("VV_SINGLE_INSTANCE");
}

TEST(ShellOptions, BadCommandLinesAreRefused) {
    const std::vector<std::vector<const char*>> bad = {
        {"--frames", "0"}, {"--frames", "x"}, {"--frames"}, {"--dialogs", "gtk"}, {"--size", "10x10"},
        {"--size", "640"}, {"--ui-scale", "100"}, {"--bogus"}, {"--input", "5 jump 1 2"}, {"--documents="},
    };
    for (const auto& args : bad) {
        // Fresh for each row, so a message can't be left over from an earlier refusal.
        ShellOptions o;
        std::string error;
        EXPECT_FALSE(parse(args, o, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(ShellOptions, ArgumentKinds) {
    // The scheme decides before the ending: this address ends in .pvf and is still a link. Scheme
    // and ending both match in either case.
    EXPECT_EQ(classifyArgument("vavivazir://?url=http://x/a.pvf"), ArgumentKind::Link);
    EXPECT_EQ(classifyArgument("VAVIVAZIR:x"), ArgumentKind::Link);
    EXPECT_EQ(classifyArgument("/home/u/My Style.PVF"), ArgumentKind::StyleFile);
    EXPECT_EQ(classifyArgument("file:///home/u/My%20Style.pvf"), ArgumentKind::StyleFile);
    EXPECT_EQ(classifyArgument("/home/u/photo.jpg"), ArgumentKind::Photo);
    // Percent escapes are decoded in file URLs, even %2F to a slash; a plain path keeps its %20
    // literally.
    EXPECT_EQ(localPathOfArgument("file:///home/u/My%20Style.pvf"), "/home/u/My Style.pvf");
    EXPECT_EQ(localPathOfArgument("file://localhost/a%2Fb"), "/a/b");
    EXPECT_EQ(localPathOfArgument("file://elsewhere/a"), "file://elsewhere/a");  // not a local file
    EXPECT_EQ(localPathOfArgument("/plain%20name"), "/plain%20name");
}

TEST(ShellOptions, InputScript) {
    std::vector<InputEvent> events;
    ASSERT_TRUE(parseInputScript("10 tap 320 900; 20 down 1 2\n21 move 3 4;22 up;30 resize 480 720;40 quit", events,
                                 nullptr));
    // Semicolons and newlines both separate steps. Six steps give seven events because the tap
    // becomes a Down and an Up.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, InputEvent::Down);
    EXPECT_EQ(events[0].frame, 10);
    EXPECT_EQ(events[1].kind, InputEvent::Up);
    EXPECT_EQ(events[1].frame, 12);  // a tap holds for two frames
    EXPECT_EQ(events[3].kind, InputEvent::Move);
    EXPECT_FLOAT_EQ(events[3].y, 4);
    EXPECT_EQ(events[5].kind, InputEvent::Resize);
    EXPECT_EQ(events[6].kind, InputEvent::Quit);
}

TEST(ShellOptions, WindowFitsTheDisplay) {
    // Worked row: 92% of 768 is 706.56, rounded to 707 high; two thirds of that is 471 wide, and
    // 707 / 480 gives the scale 1.4729. On larger displays the size stops at 640 x 960.
    struct Case {
        int uw, uh, w, h;
        float ui;
    } cases[] = {
        {1920, 1080, 640, 960, 2.0f},  // 960 fits in 92% of 1080 (993)
        {1024, 768, 471, 707, 1.4729f},
        {0, 0, 640, 960, 2.0f},        // unknown display: the default
        {3840, 2160, 640, 960, 2.0f},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        fitWindowSize(c.uw, c.uh, w, h);
        EXPECT_EQ(w, c.w) << c.uw << "x" << c.uh;
        EXPECT_EQ(h, c.h) << c.uw << "x" << c.uh;
        EXPECT_NEAR(fittedUiScale(h), c.ui, 1e-3) << c.uw << "x" << c.uh;
    }
    // The scale is height / 480, here 1920 / 480 = 4.
    EXPECT_FLOAT_EQ(fittedUiScale(1920), 4.0f);  // a 2x drawable of the default window
    // 200 / 480 would be about 0.42; the scale does not go below 1.
    EXPECT_FLOAT_EQ(fittedUiScale(200), 1.0f);
}
