// The pins and the seagull: the skinned quibb with its shield and flags, the
// animation sequences' one long animation set, the seagull "chaika" with its
// flap, and their page-filling textures (the quibb's skin with its face, three
// shields, the seagull's feathers and the translucent grid of the developer
// view of the ragdolls).
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ArtImage.h"
#include "Generators.h"
#include "XModelWriter.h"

namespace datagen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rigid {  // row-vector rigid transform: rows R[0..2], translation T
  std::array<XVec3, 3> R;
  XVec3 T;
};

XVec3 Add(const XVec3& a, const XVec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
XVec3 Mul(const XVec3& a, double s) {
  return {a[0] * s, a[1] * s, a[2] * s};
}
double Dot(const XVec3& a, const XVec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
XVec3 Cross(const XVec3& a, const XVec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
XVec3 Unit(const XVec3& a) {
  return Mul(a, 1 / std::sqrt(Dot(a, a)));
}

// Point p (row vector) through the transform.
XVec3 Apply(const Rigid& m, const XVec3& p) {
  return Add(Add(Add(Mul(m.R[0], p[0]), Mul(m.R[1], p[1])), Mul(m.R[2], p[2])), m.T);
}
Rigid Inverse(const Rigid& m) {
  Rigid r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.R[i][j] = m.R[j][i];
  const XVec3 t = Apply({r.R, {0, 0, 0}}, m.T);
  r.T = Mul(t, -1);
  return r;
}
// a then b.
Rigid Compose(const Rigid& a, const Rigid& b) {
  Rigid r;
  for (int i = 0; i < 3; ++i) r.R[i] = Apply({b.R, {0, 0, 0}}, a.R[i]);
  r.T = Apply(b, a.T);
  return r;
}
XMatrix ToX(const Rigid& m) {
  XMatrix x = XIdentity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) x[size_t(i * 4 + j)] = m.R[i][j];
  for (int j = 0; j < 3; ++j) x[size_t(12 + j)] = m.T[j];
  return x;
}
// A frame whose X axis points along Dir and whose Y axis lies as near Side
// as it can.
Rigid Along(const XVec3& Dir, const XVec3& Side, const XVec3& Origin) {
  const XVec3 x = Unit(Dir);
  const XVec3 y = Unit(Add(Side, Mul(x, -Dot(Side, x))));
  return {{x, y, Cross(x, y)}, Origin};
}
// The .x rotation key (w, x, y, z) of a row-vector rotation: the reader
// takes it with w negated.
std::array<double, 4> KeyOf(const std::array<XVec3, 3>& R) {
  const double tr = R[0][0] + R[1][1] + R[2][2];
  double w, x, y, z;
  if (tr > 0) {
    const double s = std::sqrt(tr + 1) * 2;
    w = s / 4;
    x = (R[2][1] - R[1][2]) / s;
    y = (R[0][2] - R[2][0]) / s;
    z = (R[1][0] - R[0][1]) / s;
  } else if (R[0][0] > R[1][1] && R[0][0] > R[2][2]) {
    const double s = std::sqrt(1 + R[0][0] - R[1][1] - R[2][2]) * 2;
    w = (R[2][1] - R[1][2]) / s;
    x = s / 4;
    y = (R[0][1] + R[1][0]) / s;
    z = (R[0][2] + R[2][0]) / s;
  } else if (R[1][1] > R[2][2]) {
    const double s = std::sqrt(1 + R[1][1] - R[0][0] - R[2][2]) * 2;
    w = (R[0][2] - R[2][0]) / s;
    x = (R[0][1] + R[1][0]) / s;
    y = s / 4;
    z = (R[1][2] + R[2][1]) / s;
  } else {
    const double s = std::sqrt(1 + R[2][2] - R[0][0] - R[1][1]) * 2;
    w = (R[1][0] - R[0][1]) / s;
    x = (R[0][2] + R[2][0]) / s;
    y = (R[1][2] + R[2][1]) / s;
    z = s / 4;
  }
  return {w, x, y, z};
}
// Rotation by Deg degrees about the unit local axis Axis (row-vector form).
std::array<XVec3, 3> Turn(const XVec3& Axis, double Deg) {
  const double a = Deg * kPi / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
  const double x = Axis[0], y = Axis[1], z = Axis[2];
  // Column form, transposed into rows.
  const double m[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                          {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                          {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  std::array<XVec3, 3> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  return r;
}

// ------------------------------------------------------------ the quibb

struct Bone {
  std::string Name;
  std::string Parent;  // "" for the root
  Rigid World;
};

struct Part {  // one rounded piece of the skin, rigidly on its bone
  std::string Bone;
  XVec3 Centre;   // in the bone's frame
  XVec3 Radii;    // ellipsoid radii along the bone's axes
  double V0, V1;  // the band of the skin texture it uses
};

const XVec3 kUp{0, 0, 1}, kDown{0, 0, -1}, kSide{0, 1, 0};

std::vector<Bone> QuibbBones() {
  std::vector<Bone> b;
  auto add = [&](const std::string& n, const std::string& p, const Rigid& w) { b.push_back({n, p, w}); };
  // The trunk: X up, Y to the right, Z to the front (the face looks along
  // -X); the limbs' X axes run down their limbs, their Y axes to the right.
  add("Pelvis", "", Along(kUp, kSide, {0, 0, 50}));
  add("Body1", "Pelvis", Along(kUp, kSide, {0, 0, 55}));
  add("Body4", "Body1", Along(kUp, kSide, {0, 0, 125}));
  add("Neck", "Body4", Along(kUp, kSide, {0, 0, 140}));
  add("Head", "Neck", Along(kUp, kSide, {0, 0, 150}));
  add("Mouth", "Head", Along(kUp, kSide, {-38, 0, 170}));
  for (int s = 0; s < 2; ++s) {
    const double y = s == 0 ? 1 : -1;
    const std::string side = s == 0 ? "R" : "L";
    const XVec3 down{0, 0.5 * y, -0.866};
    const XVec3 shoulder{0, 38 * y, 128};
    add(side + "Arm1", "Body4", Along(down, kSide, Add(shoulder, {0, -6 * y, 0})));
    add(side + "Arm2", side + "Arm1", Along(down, kSide, shoulder));
    add(side + "Arm3", side + "Arm2", Along(down, kSide, Add(shoulder, Mul(down, 30))));
    add(side + "Arm4", side + "Arm3", Along(down, kSide, Add(shoulder, Mul(down, 64))));
    add(side + "Leg1", "Body1", Along(kDown, kSide, {0, 18 * y, 60}));
    add(side + "Leg2", side + "Leg1", Along(kDown, kSide, {0, 18 * y, 55}));
    add(side + "Leg3", side + "Leg2", Along(kDown, kSide, {0, 18 * y, 38}));
    add(side + "Leg4", side + "Leg3", Along(kDown, kSide, {0, 18 * y, 22}));
  }
  // The shield before the belly, its face toward the front.
  add("shield_bone", "Body1", Rigid{{XVec3{-1, 0, 0}, XVec3{0, -1, 0}, XVec3{0, 0, 1}}, {-48, 0, 92}});
  // The flag: a pole in the right hand, Z down it, and five cloth pieces
  // trailing back from its top.
  const XVec3 hand{0, 38 + 0.5 * 84, 128 - 0.866 * 84};
  add("flag6", "RArm4", Rigid{{XVec3{-1, 0, 0}, XVec3{0, 1, 0}, XVec3{0, 0, -1}}, hand});
  std::string parent = "flag6";
  for (int i = 5; i >= 1; --i) {
    const std::string n = "flag" + std::to_string(i);
    add(n, parent,
        Rigid{{XVec3{1, 0, 0}, XVec3{0, -1, 0}, XVec3{0, 0, -1}}, {20.0 * (5 - i), hand[1], hand[2] + 200}});
    parent = n;
  }
  return b;
}

const Bone& FindBone(const std::vector<Bone>& Bones, const std::string& Name) {
  for (const Bone& b : Bones)
    if (b.Name == Name) return b;
  throw std::runtime_error("quibb: no bone " + Name);
}

// An ellipsoid of Rings x Seg quads, rigidly on Bone, appended to Mesh.
void AddEllipsoid(XMeshDef& Mesh, std::map<std::string, std::vector<std::pair<int, double>>>& Weights,
                  const Rigid& BoneWorld, const std::string& BoneName, const XVec3& Centre,
                  const XVec3& Radii, double V0, double V1, double U0 = 0, double U1 = 1) {
  constexpr int kSeg = 12, kRings = 8;
  const int base = int(Mesh.Positions.size());
  for (int r = 0; r <= kRings; ++r) {
    const double th = kPi * r / kRings;  // from the +X pole down to -X
    for (int s = 0; s <= kSeg; ++s) {
      const double ph = 2 * kPi * s / kSeg;
      const XVec3 n{std::cos(th), std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph)};
      const XVec3 p{Centre[0] + Radii[0] * n[0], Centre[1] + Radii[1] * n[1], Centre[2] + Radii[2] * n[2]};
      const XVec3 gn = Unit({n[0] / Radii[0], n[1] / Radii[1], n[2] / Radii[2]});
      Weights[BoneName].push_back({int(Mesh.Positions.size()), 1.0});
      Mesh.Positions.push_back(Apply(BoneWorld, p));
      Mesh.Normals.push_back(Apply({BoneWorld.R, {0, 0, 0}}, gn));
      Mesh.TexCoords.push_back({U0 + (U1 - U0) * s / kSeg, V0 + (V1 - V0) * r / kRings});
    }
  }
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSeg; ++s) {
      const int a = base + r * (kSeg + 1) + s, b = a + 1, c = a + kSeg + 2, d = a + kSeg + 1;
      Mesh.Faces.push_back({a, d, c, b});
      Mesh.FaceNormals.push_back({a, d, c, b});
    }
}

// A box of half sizes H about Centre in the bone's frame.
void AddBox(XMeshDef& Mesh, std::map<std::string, std::vector<std::pair<int, double>>>& Weights,
            const Rigid& BoneWorld, const std::string& BoneName, const XVec3& Centre, const XVec3& H) {
  static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  static const double kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int f = 0; f < 6; ++f) {
    std::vector<int> face, nf;
    const XVec3 n = Apply({BoneWorld.R, {0, 0, 0}}, {kNormals[f][0], kNormals[f][1], kNormals[f][2]});
    for (int k = 0; k < 4; ++k) {
      const int c = kFaces[f][k];
      const XVec3 p{Centre[0] + ((c & 4) ? H[0] : -H[0]), Centre[1] + ((c & 2) ? H[1] : -H[1]),
                    Centre[2] + ((c & 1) ? H[2] : -H[2])};
      Weights[BoneName].push_back({int(Mesh.Positions.size()), 1.0});
      face.push_back(int(Mesh.Positions.size()));
      nf.push_back(int(Mesh.Normals.size()));
      Mesh.Positions.push_back(Apply(BoneWorld, p));
      Mesh.Normals.push_back(n);
      Mesh.TexCoords.push_back({(k == 1 || k == 2) ? 1.0 : 0.0, (k >= 2) ? 1.0 : 0.0});
    }
    Mesh.Faces.push_back(face);
    Mesh.FaceNormals.push_back(nf);
  }
}

void FinishSkin(XMeshDef& Mesh, const std::vector<Bone>& Bones,
                const std::map<std::string, std::vector<std::pair<int, double>>>& Weights) {
  Mesh.MaxWeightsPerVertex = 1;
  Mesh.MaxWeightsPerFace = 1;
  for (const auto& [name, w] : Weights)
    Mesh.Skin.push_back({name, w, ToX(Inverse(FindBone(Bones, name).World))});
}

// Frame numbers of the sequences at 25 frames a second (192 ticks a frame).
struct SeqDef {
  const char* Name;
  int Start, End;  // End < 0: a pose
  int Loop;        // -1: none
  const char* Attr;
};
const SeqDef kSequences[] = {
    {"RagdollInit", 0, -1, -1, nullptr},
    {"Idle", 10, 60, 10, nullptr},
    {"Shield", 70, -1, -1, "DrawShield"},
    {"Flag", 80, -1, -1, "DrawFlag"},
    {"Mouth", 90, -1, -1, nullptr},
    {"JumpLooped", 100, 120, 100, nullptr},
    {"JumpOnce", 130, 150, -1, nullptr},
    {"HighJump", 160, 190, -1, nullptr},
    {"Tease1", 200, 240, -1, nullptr},
    {"Tease3", 250, 290, -1, nullptr},
    {"Tease4", 300, 340, -1, nullptr},
    {"Boring1", 350, 390, -1, nullptr},
    {"Boring2", 400, 440, -1, nullptr},
    {"Boring3", 450, 490, -1, nullptr},
    {"Boring4", 500, 540, -1, nullptr},
    {"Boring5", 550, 590, -1, nullptr},
    {"Dance1", 600, 650, -1, nullptr},
    {"Dance2", 660, 710, -1, nullptr},
    {"Fear1", 720, 750, -1, nullptr},
    {"Fear2", 760, 790, -1, nullptr},
    {"Fear3", 800, 830, -1, nullptr},
    {"Fear4", 840, 870, -1, nullptr},
    {"Fear5", 880, 910, -1, nullptr},
    {"BringShield", 920, 950, -1, "DrawShield"},
    {"BringFlag", 960, 990, -1, "DrawFlag"},
    {"RemoveShield", 1000, 1030, -1, "DrawShield"},
    {"RemoveFlag", 1040, 1070, -1, "DrawFlag"},
};
constexpr int kLastFrame = 1080;
constexpr int kTicksPerFrame = 192;

// The swing of a frame at animation frame F, in degrees (at most 20), about
// its own Z axis for the limbs and its own Y axis otherwise; zero at every
// sequence's first frame and on the poses, so that a change of sequence
// starts from the neutral stance.
double Swing(const std::string& Frame, int Seq, int F) {
  const SeqDef& s = kSequences[Seq];
  if (s.End < 0) return 0;
  const double u = double(F - s.Start) / (s.End - s.Start);       // 0..1
  const double amp = 6 + (Seq * 7 + int(Frame.size()) * 3) % 14;  // 6..19 degrees
  const double freq = 1 + Seq % 3;
  const double sign = (Frame[0] == 'L') ? -1 : 1;
  return sign * amp * std::sin(2 * kPi * freq * u);
}

void WriteQuibb(const std::filesystem::path& Dir) {
  const std::vector<Bone> bones = QuibbBones();
  XMeshDef body;
  body.Name = "Body";
  body.Materials = {"QuibbSkin"};
  body.FaceMaterials = {0};
  std::map<std::string, std::vector<std::pair<int, double>>> w;
  // The skin: the head band of the texture holds the face.
  const Part parts[] = {
      {"Body1", {25, 0, 4}, {46, 42, 42}, 0.5, 0.75}, {"Body4", {0, 0, 3}, {34, 30, 30}, 0.5, 0.75},
      {"Head", {33, 0, 4}, {36, 35, 35}, 0.0, 0.5},   {"RArm2", {15, 0, 0}, {18, 13, 13}, 0.75, 1},
      {"RArm3", {17, 0, 0}, {19, 14, 14}, 0.75, 1},   {"RArm4", {20, 0, 0}, {18, 18, 18}, 0.75, 1},
      {"LArm2", {15, 0, 0}, {18, 13, 13}, 0.75, 1},   {"LArm3", {17, 0, 0}, {19, 14, 14}, 0.75, 1},
      {"LArm4", {20, 0, 0}, {18, 18, 18}, 0.75, 1},   {"RLeg2", {10, 0, 0}, {16, 20, 20}, 0.75, 1},
      {"RLeg3", {8, 0, 0}, {14, 14, 14}, 0.75, 1},    {"RLeg4", {10, 8, -6}, {10, 20, 14}, 0.75, 1},
      {"LLeg2", {10, 0, 0}, {16, 20, 20}, 0.75, 1},   {"LLeg3", {8, 0, 0}, {14, 14, 14}, 0.75, 1},
      {"LLeg4", {10, -8, -6}, {10, 20, 14}, 0.75, 1}, {"Mouth", {0, 0, 2}, {5, 14, 4}, 0.9, 1},
  };
  for (const Part& p : parts)
    AddEllipsoid(body, w, FindBone(bones, p.Bone).World, p.Bone, p.Centre, p.Radii, p.V0, p.V1);
  FinishSkin(body, bones, w);

  XMeshDef flag;
  flag.Name = "Flag";
  flag.Materials = {"FlagCloth"};
  flag.FaceMaterials = {0};
  std::map<std::string, std::vector<std::pair<int, double>>> fw;
  AddBox(flag, fw, FindBone(bones, "flag6").World, "flag6", {15, 0, -80}, {3, 3, 120});
  for (int i = 1; i <= 5; ++i) {
    const std::string n = "flag" + std::to_string(i);
    AddBox(flag, fw, FindBone(bones, n).World, n, {10, 0, 25}, {10, 1.5, 30});
  }
  FinishSkin(flag, bones, fw);

  XMeshDef shield;
  shield.Name = "Shield";
  shield.Materials = {"ShieldFace"};
  shield.FaceMaterials = {0};
  std::map<std::string, std::vector<std::pair<int, double>>> sw;
  AddBox(shield, sw, FindBone(bones, "shield_bone").World, "shield_bone", {20, 0, 8}, {10, 60, 90});
  FinishSkin(shield, bones, sw);

  XModelDef model;
  model.Comment = "Zorvex 7 quibb, written by zv_datagen.";
  model.Materials = {{"QuibbSkin", {1, 1, 1, 1}, 12, {0.25, 0.25, 0.25}, {0, 0, 0}, "skin.png"},
                     {"FlagCloth", {1, 0.3, 0.25, 1}, 4, {0.1, 0.1, 0.1}, {0, 0, 0}, ""},
                     {"ShieldFace", {1, 1, 1, 1}, 20, {0.4, 0.4, 0.4}, {0, 0, 0}, "Shield1.png"}};
  std::map<std::string, XFrameDef> frames;
  for (const Bone& b : bones) {
    const Rigid local =
        b.Parent.empty() ? b.World : Compose(b.World, Inverse(FindBone(bones, b.Parent).World));
    frames[b.Name] = XFrameDef{b.Name, ToX(local), {}, {}};
  }
  auto build = [&](auto&& self, const std::string& name) -> XFrameDef {
    XFrameDef f = frames[name];
    for (const Bone& b : bones)
      if (b.Parent == name) f.Children.push_back(self(self, b.Name));
    return f;
  };
  XFrameDef root{"Quibb", XIdentity(), {body, flag, shield}, {build(build, "Pelvis")}};
  model.Frames.push_back(root);

  // One set keying every frame but the root's helpers, every 5 frames and at
  // every sequence's ends.
  std::vector<int> keys;
  for (int f = 0; f <= kLastFrame; f += 5) keys.push_back(f);
  XAnimationSetDef set{"Sequences", {}};
  for (const Bone& b : bones) {
    if (b.Name == "Pelvis" || b.Name == "Neck" || b.Name.find("Arm1") != std::string::npos ||
        b.Name.find("Leg1") != std::string::npos)
      continue;
    const Rigid local =
        b.Parent.empty() ? b.World : Compose(b.World, Inverse(FindBone(bones, b.Parent).World));
    const bool limb = b.Name.find("Arm") != std::string::npos || b.Name.find("Leg") != std::string::npos;
    const XVec3 axis = limb ? XVec3{0, 0, 1} : XVec3{0, 1, 0};
    XAnimationDef a{b.Name, {}, {}};
    for (int f : keys) {
      int seq = -1;
      for (int s = 0; s < int(std::size(kSequences)); ++s) {
        const SeqDef& d = kSequences[s];
        if (f >= d.Start && f <= (d.End < 0 ? d.Start : d.End)) seq = s;
      }
      const double deg = seq < 0 ? 0 : Swing(b.Name, seq, f);
      const Rigid turned = Compose({Turn(axis, deg), {0, 0, 0}}, {local.R, {0, 0, 0}});
      XVec3 t = local.T;
      // The jumps lift the body.
      if (b.Name == "Body1" && seq >= 0 &&
          std::string(kSequences[seq].Name).find("Jump") != std::string::npos) {
        const SeqDef& d = kSequences[seq];
        t[2] += 25 * std::sin(kPi * double(f - d.Start) / (d.End - d.Start));
      }
      a.Rotations.push_back({f * kTicksPerFrame, KeyOf(turned.R)});
      a.Positions.push_back({f * kTicksPerFrame, t});
    }
    set.Animations.push_back(a);
  }
  model.AnimationSets.push_back(set);
  WriteXModel(model, Dir / "models/quibb/quibb.x");
}

// ------------------------------------------------------------ the seagull

void WriteSeagull(const std::filesystem::path& File) {
  std::map<std::string, std::vector<std::pair<int, double>>> unused;
  auto part = [&](const std::string& name, const XVec3& centre, const XVec3& radii, double v0, double v1) {
    XMeshDef m;
    m.Name = name + "Mesh";
    m.Materials = {"Feathers"};
    m.FaceMaterials = {0};
    AddEllipsoid(m, unused, Rigid{{XVec3{1, 0, 0}, XVec3{0, 1, 0}, XVec3{0, 0, 1}}, {0, 0, 0}}, name, centre,
                 radii, v0, v1);
    return m;
  };
  XFrameDef wingR{"WingR", XTranslation({0, 6, 4}), {part("WingR", {0, 24, 0}, {16, 24, 2}, 0.5, 1)}, {}};
  XFrameDef wingL{"WingL", XTranslation({0, -6, 4}), {part("WingL", {0, -24, 0}, {16, 24, 2}, 0.5, 1)}, {}};
  XFrameDef body{"Body", XIdentity(), {part("Body", {0, 0, 0}, {50, 9, 9}, 0, 0.5)}, {wingR, wingL}};
  XModelDef model;
  model.Comment = "Zorvex 7 seagull, written by zv_datagen.";
  model.Materials = {{"Feathers", {1, 1, 1, 1}, 6, {0.2, 0.2, 0.2}, {0, 0, 0}, "chaika_skin.png"}};
  model.Frames.push_back(body);
  XAnimationSetDef flap{"Flap", {}};
  for (int s = 0; s < 2; ++s) {
    XAnimationDef a{s == 0 ? "WingR" : "WingL", {}, {}};
    for (int k = 0; k <= 4; ++k) {
      const double deg = (s == 0 ? 1 : -1) * 35 * std::sin(kPi * k / 2);
      a.Rotations.push_back({k * 1200, KeyOf(Turn({1, 0, 0}, deg))});
      a.Positions.push_back({k * 1200, {0, s == 0 ? 6.0 : -6.0, 4}});
    }
    flap.Animations.push_back(a);
  }
  model.AnimationSets.push_back(flap);
  WriteXModel(model, File);
}

// ------------------------------------------------------------ the animals

// A penguin (about 80 tall) or a polar bear (about 120 long) standing on the
// origin, z up, facing -X, one material on the skin Texture, with an idle
// loop of two seconds: the penguin rocks and turns its head, the bear nods.
void WriteAnimal(const std::filesystem::path& File, bool Bear) {
  std::map<std::string, std::vector<std::pair<int, double>>> unused;
  const Rigid none{{XVec3{1, 0, 0}, XVec3{0, 1, 0}, XVec3{0, 0, 1}}, {0, 0, 0}};
  auto mesh = [](const std::string& name) {
    XMeshDef m;
    m.Name = name + "Mesh";
    m.Materials = {"Skin"};
    return m;
  };
  auto part = [&](XMeshDef& m, const XVec3& centre, const XVec3& radii, double v0, double v1) {
    AddEllipsoid(m, unused, none, m.Name, centre, radii, v0, v1);
    m.FaceMaterials.assign(m.Faces.size(), 0);
  };
  XMeshDef body = mesh("Body"), head = mesh("Head");
  XVec3 neck;
  if (!Bear) {
    // Upright: the x-pole ellipsoid turned to stand on z, its front (u 0.25,
    // the white half of the skin) facing -X; the head all black.
    const Rigid upright{{XVec3{0, 0, 1}, XVec3{0, 1, 0}, XVec3{-1, 0, 0}}, {0, 0, 32}};
    AddEllipsoid(body, unused, upright, "Body", {0, 0, 0}, {30, 17, 19}, 0, 0.85);
    AddEllipsoid(body, unused, none, "Body", {-2, 8, 2}, {9, 5, 2}, 0.92, 1);  // the feet
    AddEllipsoid(body, unused, none, "Body", {-2, -8, 2}, {9, 5, 2}, 0.92, 1);
    body.FaceMaterials.assign(body.Faces.size(), 0);
    neck = {0, 0, 60};
    AddEllipsoid(head, unused, none, "Head", {0, 0, 8}, {11, 11, 11}, 0, 0.85, 0.5, 1);
    AddEllipsoid(head, unused, none, "Head", {-13, 0, 7}, {6, 2.5, 2.5}, 0.92, 1);  // the beak
    head.FaceMaterials.assign(head.Faces.size(), 0);
  } else {
    part(body, {0, 0, 52}, {60, 28, 30}, 0, 0.85);
    for (const double x : {-38.0, 38.0})
      for (const double y : {-16.0, 16.0})
        AddEllipsoid(body, unused, none, "Body", {x, y, 18}, {11, 10, 20}, 0, 0.85);
    body.FaceMaterials.assign(body.Faces.size(), 0);
    neck = {-55, 0, 62};
    part(head, {-18, 0, 2}, {22, 17, 17}, 0, 0.85);
    AddEllipsoid(head, unused, none, "Head", {-38, 0, -2}, {5, 4, 4}, 0.92, 1);  // the nose
    head.FaceMaterials.assign(head.Faces.size(), 0);
  }
  XFrameDef headFrame{"Head", XTranslation(neck), {head}, {}};
  XFrameDef bodyFrame{"Body", XIdentity(), {body}, {headFrame}};
  XModelDef model;
  model.Comment =
      Bear ? "Zorvex 7 polar bear, written by zv_datagen." : "Zorvex 7 penguin, written by zv_datagen.";
  model.Materials = {
      {"Skin", {1, 1, 1, 1}, 4, {0.1, 0.1, 0.1}, {0, 0, 0}, Bear ? "bear_skin.png" : "penguin_skin.png"}};
  model.Frames.push_back(bodyFrame);
  XAnimationSetDef idle{"Idle", {}};
  XAnimationDef b{"Body", {}, {}}, h{"Head", {}, {}};
  for (int k = 0; k <= 8; ++k) {
    const double w = std::sin(kPi * k / 4);  // one period over the loop's 2 s
    b.Rotations.push_back({k * 1200, KeyOf(Turn({1, 0, 0}, Bear ? 0 : 6 * w))});
    b.Positions.push_back({k * 1200, {0, 0, 0}});
    h.Rotations.push_back({k * 1200, KeyOf(Bear ? Turn({0, 1, 0}, 12 * w) : Turn({0, 0, 1}, 25 * w))});
    h.Positions.push_back({k * 1200, neck});
  }
  idle.Animations = {b, h};
  model.AnimationSets.push_back(idle);
  WriteXModel(model, File);
}

// ------------------------------------------------------------ textures

void WriteTextures(const std::filesystem::path& Dir) {
  // The quibb's skin: the face in the top half (the head), a warm white body
  // with a red band, darker limbs, the mouth dark.
  constexpr int kSkin = 256;
  RgbImage skin(kSkin, kSkin, 0xF4F0E8);
  for (int y = 0; y < kSkin; ++y)
    for (int x = 0; x < kSkin; ++x) {
      uint32_t c = 0xF4F0E8;
      if (y >= 160 && y < 176) c = 0xD02828;  // the pin's band
      if (y >= 192) c = 0xE8D8C0;             // limbs
      if (y >= 230) c = 0x401818;             // mouth
      skin.Set(x, y, MixColour(c, 0xFFFFFF, uint32_t((x * 7 + y * 3) % 32)));
    }
  // Eyes on the face, which lies around u = 0.25 (the head's front, -X).
  FillCircle(skin, 50, 48, 11, 0xFFFFFF);
  FillCircle(skin, 78, 48, 11, 0xFFFFFF);
  FillCircle(skin, 51, 50, 5, 0x202020);
  FillCircle(skin, 77, 50, 5, 0x202020);
  FillCircle(skin, 64, 66, 4, 0xE09080);
  WritePng(Dir / "gfx/models/quibb/skin.png", skin);

  const uint32_t shieldColours[3][2] = {{0x2050C0, 0xF0D040}, {0xB02020, 0xF0F0F0}, {0x208040, 0xF0A020}};
  for (int i = 0; i < 3; ++i) {
    constexpr int kS = 128;
    RgbImage img(kS, kS, shieldColours[i][0]);
    for (int y = 0; y < kS; ++y)
      for (int x = 0; x < kS; ++x)
        if (x < 6 || y < 6 || x >= kS - 6 || y >= kS - 6) img.Set(x, y, shieldColours[i][1]);
    FillCircle(img, 64, 64, 20 + 8 * i, shieldColours[i][1]);
    FillCircle(img, 64, 64, 10 + 4 * i, shieldColours[i][0]);
    WritePng(Dir / ("gfx/models/quibb/Shield" + std::to_string(i + 1) + ".png"), img);
  }

  constexpr int kGull = 128;
  RgbImage gull(kGull, kGull, 0xF8F8F8);
  for (int y = kGull / 2; y < kGull; ++y)
    for (int x = 0; x < kGull; ++x) gull.Set(x, y, (x < 16 || x >= kGull - 16) ? 0x303030 : 0xC8CCD0);
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < kGull / 2; ++y) gull.Set(x, y, 0xF0B020);  // the beak's end of the body
  WritePng(Dir / "gfx/models/chaika_skin.png", gull);

  // The animals: a penguin's white front (the left half) and black back, a
  // bear's cream fur, and a band at the bottom for beaks, feet and noses.
  for (int bear = 0; bear < 2; ++bear) {
    constexpr int kS = 64;
    RgbImage img(kS, kS);
    for (int y = 0; y < kS; ++y)
      for (int x = 0; x < kS; ++x) {
        uint32_t c = bear ? 0xF0EAD8 : (x >= kS / 2 ? 0x202028 : 0xF4F4F0);
        if (y >= kS * 9 / 10) c = bear ? 0x201810 : 0xF0A020;
        img.Set(x, y, MixColour(c, bear ? 0xC8C0A8 : 0x808080, uint32_t((x * 5 + y * 11) % 24)));
      }
    WritePng(Dir / (bear ? "gfx/models/bear_skin.png" : "gfx/models/penguin_skin.png"), img);
  }

  // The grid: white lines on grey, the lines opaque and the cells faint.
  constexpr int kRek = 64;
  RgbImage rek(kRek, kRek, 0x8090A0), rekAlpha(kRek, kRek, 0x505050);
  for (int y = 0; y < kRek; ++y)
    for (int x = 0; x < kRek; ++x)
      if (x % 16 < 2 || y % 16 < 2) {
        rek.Set(x, y, 0xFFFFFF);
        rekAlpha.Set(x, y, 0xFFFFFF);
      }
  WritePng(Dir / "gfx/models/rek.png", rek);
  WritePng(Dir / "gfx/models/rek_a.png", rekAlpha);
}

}  // namespace

void GenerateQuibb(const std::filesystem::path& dataDir) {
  WriteQuibb(dataDir);
  WriteSeagull(dataDir / "models/chaika.x");
  WriteAnimal(dataDir / "models/penguin.x", false);
  WriteAnimal(dataDir / "models/bear.x", true);
  WriteTextures(dataDir);
}

}  // namespace datagen
