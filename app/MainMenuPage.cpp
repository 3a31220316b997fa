#include "app/MainMenuPage.h"

#include "app/PVWorldManager.h"

MainMenuPage::MainMenuPage(PVWorldManager* w) : world(w) {}
MainMenuPage::~MainMenuPage() = default;

void MainMenuPage::layout() { layouts++; }
void MainMenuPage::resize(int w, int h) {
    WorldObjectPage::resize(w, h);
    layout();
}
