#include "app/MainInterfacePage.h"

#include "app/PVWorldManager.h"

MainInterfacePage::MainInterfacePage(PVWorldManager* w) : world(w) {}
MainInterfacePage::~MainInterfacePage() = default;

void MainInterfacePage::setPhoto(FlexImage<unsigned char>* p, bool newPhoto) { photo = p; }
void MainInterfacePage::refreshFromMaster() { refreshCount++; }
void MainInterfacePage::requestPreview() { previewRequests++; }
void MainInterfacePage::syncSliderToTarget() { sliderSyncs++; }
void MainInterfacePage::layout() { layouts++; }
void MainInterfacePage::resize(int w, int h) { WorldObjectPage::resize(w, h); }
