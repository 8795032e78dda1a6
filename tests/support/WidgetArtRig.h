// The GUI rig with art: the recording-device GuiRig whose configuration also
// declares fake sequence pools and fonts (FakeArt.h) and activates them, so
// widgets find their pictures and fonts through the application root's own
// resource manager; and the quads the recording device was sent, with the
// corner where each sprite's origin landed. Header-only and free of
// GoogleTest.
#pragma once
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FakeArt.h"
#include "GuiRig.h"
#include "UGResManager.h"

namespace testsupport {

struct QuadVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};
using Quad = std::array<QuadVertex, 4>;

// The top-left corner of a sprite quad (its vertices sit half a pixel up and left).
inline std::pair<float, float> QuadCorner(const Quad& Q) {
  float x = Q[0].X, y = Q[0].Y;
  for (const QuadVertex& v : Q) {
    x = std::min(x, v.X);
    y = std::min(y, v.Y);
  }
  return {x + 0.5f, y + 0.5f};
}
inline std::pair<float, float> QuadSize(const Quad& Q) {
  float x0 = Q[0].X, y0 = Q[0].Y, x1 = Q[0].X, y1 = Q[0].Y;
  for (const QuadVertex& v : Q) {
    x0 = std::min(x0, v.X), y0 = std::min(y0, v.Y), x1 = std::max(x1, v.X), y1 = std::max(y1, v.Y);
  }
  return {x1 - x0, y1 - y0};
}

// Resources: fake "Resource" elements; WidgetXml: styles and layouts.
struct ArtGuiRig {
  GuiRig Rig;

  explicit ArtGuiRig(const std::string& Resources, const std::string& Body = "")
      : Rig(Registered(Resources + Body +
                       "<ResourceSet Name=\"Art\"><Include ResType=\"TestSeqPool\"/>"
                       "<Include ResType=\"TestFont\"/></ResourceSet>")) {
    Rig.App->Resources->SetResourceSet("Art");
    Rig.App->Device->BeginFrame();
    Rig.Api->LastDevice->KeepVertices = true;
  }

  // The quads drawn since the last call.
  std::vector<Quad> Quads() {
    std::vector<Quad> out;
    auto& drawn = Rig.Api->LastDevice->Drawn;
    // Every sprite fragment is one strip of four vertices.
    for (const auto& d : drawn) {
      if (d.Vertices.size() < sizeof(Quad)) continue;
      Quad q;
      std::memcpy(q.data(), d.Vertices.data(), sizeof q);
      out.push_back(q);
    }
    drawn.clear();
    return out;
  }

 private:
  static std::string Registered(std::string Body) {
    RegisterFakeArt();
    return Body;
  }
};

}  // namespace testsupport
