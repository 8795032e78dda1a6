// A merged-mesh fixture: a diffuse and a lightmap model of the same grid of
// quads written with the model kit into a folder of the caller's, loaded as
// "Model" resources into a manager that finds them by Id, and the
// "CustomMesh" element over them. Header-only and free of GoogleTest, so
// benchmarks can use it too.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "FakeResManager.h"
#include "UCustomMesh.h"
#include "UGModel.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "XModelWriter.h"

namespace testsupport {

// Finds what it holds by class and Id, and raises for the rest as the real
// manager does.
class ItemResManager : public FakeResManager {
 public:
  TGResource* GetItem(const TGResourceClass& C, const std::string& Id) const override {
    for (const auto& r : Items)
      if (r->Id == Id && r->IsA(C)) return r.get();
    UGUtils::RaiseError("TGResManager.GetItem", std::string(C.TypeName) + " \"" + Id + "\" not found");
  }
};

struct CustomMeshRig {
  std::filesystem::path Dir;
  ItemResManager Manager;
  TGResContextRec Context;

  // A Cols x Rows grid of unit quads (two faces each, faces alternating
  // between two textured materials), the diffuse mesh inside "Diffuse_Frame"
  // moved by Offset.
  CustomMeshRig(const std::filesystem::path& Folder, TGGraphicsDevice* Device, int Cols = 1, int Rows = 1,
                datagen::XVec3 Offset = {10, 0, 0})
      : Dir(Folder) {
    using namespace datagen;
    XMeshDef d, l;
    d.Name = "Diffuse";
    l.Name = "Lightmap";
    for (int y = 0; y <= Rows; ++y)
      for (int x = 0; x <= Cols; ++x) {
        d.Positions.push_back({double(x), double(y), 0});
        d.TexCoords.push_back({double(x), double(y)});
        l.Positions.push_back({double(x), double(y), 0});
        l.TexCoords.push_back({(x + 0.5) / (Cols + 1), (y + 0.5) / (Rows + 1)});
      }
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < Cols; ++x) {
        const int a = y * (Cols + 1) + x, b = a + 1, c = a + Cols + 2, e = a + Cols + 1;
        for (XMeshDef* m : {&d, &l}) {
          m->Faces.push_back({a, b, c});
          m->Faces.push_back({a, c, e});
        }
        d.FaceMaterials.push_back(0);
        d.FaceMaterials.push_back(1);
      }
    d.Materials = {"Stone", "Wood"};
    l.Materials = {"Light"};
    l.FaceMaterials = {0};
    XModelDef dm, lm;
    dm.Materials = {XTexturedMaterial("Stone", "stone.png"), XTexturedMaterial("Wood", "wood.png")};
    dm.Frames = {XMeshFrame("Diffuse_Frame", XTranslation(Offset), d)};
    lm.Materials = {XTexturedMaterial("Light", "light.png")};
    lm.Frames = {XMeshFrame("Lightmap_Frame", XIdentity(), l)};
    WriteXModel(dm, Dir / "models/diffuse.x");
    WriteXModel(lm, Dir / "models/lightmap.x");
    Context.Device = Device;
    Context.Manager = &Manager;
    Context.Config = UGXML::LoadXML("<CoreConfig/>");
    for (const char* id : {"diffuse", "lightmap"})
      Manager.Items.push_back(std::make_unique<TGModelRes>(
          Context, UGXML::LoadXML("<Resource Type=\"Model\" Id=\"" + std::string(id) + "\" Root=\"" +
                                  Dir.string() + "\" Path=\"models/" + id + ".x\"/>")));
  }

  // The "CustomMesh" resource with the cache file Path (below the cache folder).
  std::unique_ptr<TCustomMesh> Make(const std::string& Path, int Multiplier = 2) {
    return std::make_unique<TCustomMesh>(
        Context, UGXML::LoadXML("<Resource Type=\"CustomMesh\" Id=\"cm\" Path=\"" + Path +
                                "\" DiffuseMesh=\"diffuse\" LightmapMesh=\"lightmap\" ColorMultiplier=\"" +
                                std::to_string(Multiplier) + "\"/>"));
  }
};

}  // namespace testsupport
