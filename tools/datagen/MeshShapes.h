// Solid shapes for the generated models, added into a mesh of the model
// kit with normals and texture coordinates: ellipsoids and boxes, their
// faces counter-clockwise seen from outside.
#pragma once
#include "XModelWriter.h"

namespace datagen {

// A UV ellipsoid around Centre with Radii, u around, v from top to bottom;
// its faces take Material (or the mesh's last face material when -1).
void AddEllipsoid(XMeshDef& Mesh, const XVec3& Centre, const XVec3& Radii, int Slices = 16, int Stacks = 10,
                  int Material = -1);
// The box between corners Lo and Hi, each face covering the whole texture.
void AddBox(XMeshDef& Mesh, const XVec3& Lo, const XVec3& Hi, int Material = -1);

}  // namespace datagen
