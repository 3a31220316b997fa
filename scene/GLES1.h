// The scene draws with the fixed-function subset of OpenGL ES 1.1 only. On the desktop that subset runs
// on a compatibility context; the four float-only ES calls map onto their double forms here.
#pragma once

#include <GL/gl.h>

inline void glOrthof(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f) { glOrtho(l, r, b, t, n, f); }
inline void glFrustumf(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f) { glFrustum(l, r, b, t, n, f); }
inline void glClearDepthf(GLfloat d) { glClearDepth(d); }
inline void glDepthRangef(GLfloat n, GLfloat f) { glDepthRange(n, f); }
