// MainMenuPage: the menu under the main page. At this stage it holds only what start-up calls.
#pragma once

#include "scene/WorldObject.h"

class PVWorldManager;

class MainMenuPage : public WorldObjectPage {
public:
    PVWorldManager* world;  // not owned

    explicit MainMenuPage(PVWorldManager* world);
    ~MainMenuPage() override;

    // Places the entries for the screen.
    void layout();
    void resize(int w, int h) override;

    int layouts = 0;  // for tests
};
