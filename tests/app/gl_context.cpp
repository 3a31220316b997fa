// The scene tests' headless GL context, built into this test program as well: the world manager
// needs a current context for its construction.
#include "scene/GLTestContext.cpp"
