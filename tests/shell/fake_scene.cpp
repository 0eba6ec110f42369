// The scene as the shell sees it, recording into the fake layer's log.
#include "fake_win_api.h"

#include "scene.h"

#include <string>

void ResizeScene(int width, int height) {
    fake::state.log.push_back("ResizeScene(" + std::to_string(width) + ", " +
                              std::to_string(height) + ")");
}

bool InitScene() {
    fake::state.log.push_back("InitScene");
    return fake::state.initScene;
}

bool DrawScene() {
    fake::state.log.push_back("DrawScene");
    if (fake::state.drawScene.empty()) {
        return true;
    }
    bool result = fake::state.drawScene.front();
    fake::state.drawScene.pop_front();
    return result;
}

void SubmitFrame() {
    fake::state.log.push_back("SubmitFrame");
}
