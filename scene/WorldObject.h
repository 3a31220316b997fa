// Base of every scene element, and the page that holds and positions a list of elements.
#pragma once

#include "engine/GrowArray.h"

class WorldObject {
public:
    bool active = true;

    WorldObject() = default;
    WorldObject(const WorldObject&) = default;
    WorldObject& operator=(const WorldObject&) = default;
    virtual ~WorldObject() = default;
    // Advance by dt seconds.
    virtual void update(float dt) {}
    // Draw in the perspective pass.
    virtual void draw3D() {}
    // Draw in the 2-D pass (pixels, origin top left, y down).
    virtual void draw2D() {}
    // The drawable changed to w x h pixels.
    virtual void resize(int w, int h) {}
    // True while the element animates and is not ready for input.
    virtual bool isBusy() { return false; }
};

class WorldObjectPage : public WorldObject {
public:
    GrowArray<WorldObject*> children;       // updated, resized and drawn in this order
    GrowArray<WorldObject*> ownedChildren;  // the children this page deletes
    float x = 0, y = 0, z = 0;

    WorldObjectPage() = default;
    WorldObjectPage(const WorldObjectPage&) = delete;
    WorldObjectPage& operator=(const WorldObjectPage&) = delete;
    ~WorldObjectPage() override;
    void update(float dt) override;
    void draw2D() override;
    void resize(int w, int h) override;
    // Appends child unless present; with own exactly 1 the page also takes ownership.
    virtual void addChild(WorldObject* child, int own);
    // Removes the first occurrence; with disown exactly 1 the caller takes ownership back.
    virtual void removeChild(WorldObject* child, int disown);
};

// Removes the first occurrence of p from list, keeping the order of the rest; false when absent.
bool removeFirstPointer(GrowArray<WorldObject*>& list, WorldObject* p);
