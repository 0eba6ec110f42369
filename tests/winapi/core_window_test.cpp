// The common half's window classes and key messages (src/winapi/core/), the
// same for the SDL and the web layer, over a record of the test's own in the
// layer's place.
#include "key_message.h"
#include "layer_steps.h"
#include "window_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TestLayer {
    WindowClasses classes;
    bool startFails;
};
TestLayer testLayer = {};

LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

ATOM Register(const std::string& name) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = name.c_str();
    return RegisterClassA(&windowClass);
}

class CoreClasses : public testing::Test {
  protected:
    void SetUp() override { testLayer = {}; }
};

// Windows compares class names without regard to case; the web layer once
// compared them exactly, so that "OPENGL" was another class there.
TEST_F(CoreClasses, NamesCompareWithoutRegardToCase) {
    ASSERT_EQ(Register("OpenGl"), 0xC000);
    for (const char* name : {"OpenGl", "OPENGL", "opengl", "oPENgL"}) {
        const WindowClass* found = FindWindowClass(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_STREQ(found->name, "OpenGl");
        EXPECT_EQ(found->procedure, Procedure);
    }
    EXPECT_EQ(Register("OPENGL"), 0) << "the same class, registered twice";
    for (const char* name : {"OpenG", "OpenGl ", "OpenGm", "", "OpenGl2"}) {
        EXPECT_EQ(FindWindowClass(name), nullptr) << '"' << name << '"';
    }
    EXPECT_EQ(Register("OpenGl2"), 0xC001);
}

TEST_F(CoreClasses, WhatCannotBeRegisteredIsRefused) {
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    WNDCLASSA noProcedure = {};
    noProcedure.lpszClassName = "A";
    EXPECT_EQ(RegisterClassA(&noProcedure), 0);
    WNDCLASSA noName = {};
    noName.lpfnWndProc = Procedure;
    EXPECT_EQ(RegisterClassA(&noName), 0);
    EXPECT_EQ(FindWindowClass(nullptr), nullptr);
    EXPECT_EQ(Register(std::string(kWindowClassNameSize, 'x')), 0);
    EXPECT_NE(Register(std::string(kWindowClassNameSize - 1, 'x')), 0);
    testLayer.startFails = true;
    EXPECT_EQ(Register("Unstarted"), 0) << "a layer that cannot start takes no class";
    testLayer.startFails = false;
    for (int i = 1; i < kMaxWindowClasses; ++i) {
        EXPECT_NE(Register("Class" + std::to_string(i)), 0);
    }
    EXPECT_EQ(Register("OneTooMany"), 0);
}

struct KeyCase {
    int virtualKey;
    bool down;
    bool altHeld;
    bool repeat;
    UINT message;
    WORD keyFlags; // lParam's high word; its low word, the repeat count, is 1
};

// Keys with Alt held, Alt itself and F10 are system keys; the flags carry
// Alt, the previous state (down for a repeat and a release) and the release.
const KeyCase kKeyCases[] = {
    {VK_SPACE, true, false, false, WM_KEYDOWN, 0},
    {VK_SPACE, false, false, false, WM_KEYUP, KF_REPEAT | KF_UP},
    {VK_LEFT, true, false, true, WM_KEYDOWN, KF_REPEAT},
    {VK_ESCAPE, true, false, false, WM_KEYDOWN, 0},
    {VK_F4, true, true, false, WM_SYSKEYDOWN, KF_ALTDOWN},
    {VK_F4, true, true, true, WM_SYSKEYDOWN, KF_ALTDOWN | KF_REPEAT},
    {VK_F4, false, true, false, WM_SYSKEYUP, KF_ALTDOWN | KF_REPEAT | KF_UP},
    {VK_MENU, true, true, false, WM_SYSKEYDOWN, KF_ALTDOWN},
    {VK_MENU, false, false, false, WM_SYSKEYUP, KF_REPEAT | KF_UP},
    {VK_F10, true, false, false, WM_SYSKEYDOWN, 0},
    {VK_F10, false, false, false, WM_SYSKEYUP, KF_REPEAT | KF_UP},
    {VK_F4, true, false, false, WM_KEYDOWN, 0},
};

TEST(CoreKeys, EachKeyMakesItsMessageAndFlags) {
    for (const KeyCase& c : kKeyCases) {
        const KeyMessage key = KeyMessageOf(c.virtualKey, c.down, c.altHeld, c.repeat);
        SCOPED_TRACE(testing::Message()
                     << "key " << c.virtualKey << (c.down ? " down" : " up")
                     << (c.altHeld ? " with Alt" : "") << (c.repeat ? " repeated" : ""));
        EXPECT_EQ(key.message, c.message);
        EXPECT_EQ(key.wParam, static_cast<WPARAM>(c.virtualKey));
        EXPECT_EQ(LOWORD(key.lParam), 1);
        EXPECT_EQ(HIWORD(key.lParam), c.keyFlags);
    }
}

} // namespace

WindowClasses& LayerClasses() {
    return testLayer.classes;
}

bool LayerStart() {
    return !testLayer.startFails;
}
