/*
 * Passes frame calls on to a page's children in list order, and tracks separately which of them
 * the page deletes.
 */
#include "scene/WorldObject.h"

#include "scene/GLES1.h"

bool removeFirstPointer(GrowArray<WorldObject*>& list, WorldObject* p)
{
    // The explicit template argument picks the template; a plain call would choose this function
    // again and never end.
    return removeFirstPointer<WorldObject>(list, p);
}

static bool containsPointer(const GrowArray<WorldObject*>& list, const WorldObject* p)
{
    for (int i = 0; i < list.numThings; i++)
        if (list.theArray[i] == p)
            return true;
    return false;
}

WorldObjectPage::~WorldObjectPage()
{
    for (int i = 0; i < ownedChildren.numThings; i++)
        delete ownedChildren.theArray[i];
}

void WorldObjectPage::update(float dt)
{
    for (int i = 0; i < children.numThings; i++)
        children.theArray[i]->update(dt);
}

void WorldObjectPage::draw2D()
{
    // The saved matrix confines the offset to this page; offsets of nested pages add up.
    glPushMatrix();
    glTranslatef(x, y, z);
    for (int i = 0; i < children.numThings; i++)
        children.theArray[i]->draw2D();
    glPopMatrix();
}

void WorldObjectPage::resize(int w, int h)
{
    for (int i = 0; i < children.numThings; i++)
        children.theArray[i]->resize(w, h);
}

void WorldObjectPage::addChild(WorldObject* child, int own)
{
    if (!containsPointer(children, child))
        children.push(child);
    // Tested apart from children, so a child already present can still become owned.
    if (own == 1 && !containsPointer(ownedChildren, child))
        ownedChildren.push(child);
}

void WorldObjectPage::removeChild(WorldObject* child, int disown)
{
    removeFirstPointer(children, child);
    if (disown == 1)
        removeFirstPointer(ownedChildren, child);
}
