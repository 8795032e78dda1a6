// Key animation of model frames: animation sets, frame animations, key
// look-up and posing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "UGModel.h"
#include "ValueStream.h"
#include "XFile.h"

using UGUtils::RaiseError;

namespace {

// Where time T falls in a key list: the pair (K0, K1) and the fraction U
// between them; K0 == K1 when T is at or outside either end.
struct TKeySpan {
  size_t K0 = 0, K1 = 0;
  float U = 0;
};

// Whether the key times never go down: only then may a key be found by
// halving (a NaN time counts as out of order).
template <class TKey>
bool KeysInOrder(const std::vector<TKey>& Keys) {
  for (size_t i = 1; i < Keys.size(); ++i)
    if (!(Keys[i].Time >= Keys[i - 1].Time)) return false;
  return true;
}

template <class TKey>
bool FindKeySpan(const std::vector<TKey>& Keys, bool InOrder, float T, TKeySpan& Span) {
  const size_t n = Keys.size();
  if (n == 0) return false;
  // One key, or a time no comparison orders (NaN): the first key.
  if (n == 1 || T <= Keys.front().Time || std::isnan(T)) {
    Span = {0, 0, 0};
  } else if (T >= Keys.back().Time) {
    Span = {n - 1, n - 1, 0};
  } else {
    // The last key before T, or the first key. Keys in order are found by
    // halving: the keys before T are then a prefix, and as T lies inside
    // the list the prefix's last key is in [0, n - 2].
    size_t k = 0;
    if (InOrder) {
      const auto at = std::lower_bound(Keys.begin(), Keys.end(), T,
                                       [](const TKey& Key, float Time) { return Key.Time < Time; });
      k = size_t(at - Keys.begin()) - 1;
    } else {
      for (size_t i = n - 2; i >= 1; --i)  // n >= 2 here
        if (T > Keys[i].Time) {
          k = i;
          break;
        }
    }
    const float t0 = Keys[k].Time, t1 = Keys[k + 1].Time;
    Span = {k, k + 1, t1 == t0 ? 0.0f : (T - t0) / (t1 - t0)};
  }
  return true;
}

bool VectorKeyAt(const std::vector<TGVectorKey>& Keys, bool InOrder, float T, TGVector3& Out) {
  TKeySpan s;
  if (!FindKeySpan(Keys, InOrder, T, s)) return false;
  Out = s.K0 == s.K1 ? Keys[s.K0].Value : d3dx::Vec3Lerp(Keys[s.K0].Value, Keys[s.K1].Value, s.U);
  return true;
}

// The size of a key's value of each .x key type (0 rotation, 1 scale,
// 2 position, 4 matrix); 0 for an unknown type.
uint32_t KeyValueCount(uint32_t Type) {
  switch (Type) {
    case 0:
      return 4;
    case 1:
    case 2:
      return 3;
    case 4:
      return 16;
    default:
      return 0;
  }
}

template <class TKey>
void ReadKeyBlock(valuestream::ValueReader& R, std::vector<TKey>& Keys) {
  const int32_t n = R.ReadCount(sizeof(TKey));
  Keys.resize(static_cast<size_t>(n));
  if (n > 0) R.ReadRaw(Keys.data(), Keys.size() * sizeof(TKey));
}

template <class TKey>
void WriteKeyBlock(valuestream::ValueWriter& W, const std::vector<TKey>& Keys) {
  W.WriteInteger(static_cast<int32_t>(Keys.size()));
  if (!Keys.empty()) W.WriteRaw(Keys.data(), Keys.size() * sizeof(TKey));
}

}  // namespace

// ---------------------------------------------------------------- TGXFrameAnim

TGXFrameAnim::TGXFrameAnim(TGXFrame& Root, float& Length, const xfile::DataObject& DataObj) {
  Length = 0;
  for (const xfile::Child& child : DataObj.Children()) {
    if (child.IsReference()) {
      const xfile::DataObject* target = child.Resolved;
      if (!target || target->TypeName() != "Frame") continue;
      if (FAffectFrame) RaiseError("TGXFrameAnim.Create", "Frame already assigned");
      const std::string& name = target->Name();
      if (name.empty()) RaiseError("TGXFrameAnim.Create", "Referenced frame has empty name");
      FAffectFrame = Root.FindFrame(name);
      if (!FAffectFrame) RaiseError("TGXFrameAnim.Create", "Referenced frame \"" + name + "\" not found");
    } else if (child.Object->TypeName() == "AnimationKey") {
      ReadKeys(*child.Object, Length);
    }
  }
  if (!FAffectFrame) RaiseError("TGXFrameAnim.Create", "FAffectFrame not assigned");
  NoteKeyOrder();
}

void TGXFrameAnim::NoteKeyOrder() {
  FKeysInOrder = {KeysInOrder(FMatrixKeys), KeysInOrder(FRotationKeys), KeysInOrder(FScaleKeys),
                  KeysInOrder(FPositionKeys)};
  FRotationArcs.clear();
  for (size_t i = 1; i < FRotationKeys.size(); ++i)
    FRotationArcs.push_back(d3dx::QuaternionSlerpArc(FRotationKeys[i - 1].Value, FRotationKeys[i].Value));
}

void TGXFrameAnim::ReadKeys(const xfile::DataObject& Key, float& Length) {
  xfile::DataReader r(Key);
  try {
    const uint32_t type = r.ReadDword();
    const uint32_t need = KeyValueCount(type);
    if (need == 0) RaiseError("TGXFrameAnim.Create", "Unknown key type \"" + UGUtils::IntToStr(type) + "\"");
    // Each key takes at least its time and its value count.
    const uint32_t count = r.ReadCount(8);
    std::vector<float> values;
    auto next = [&](float& Time, float* Out) {
      const uint32_t tick = r.ReadDword();
      const uint32_t nValues = r.ReadDword();
      if (nValues < need || nValues > r.Remaining() / 4)
        RaiseError("TGXFrameAnim.Create", "ChildData.GetData failed");
      values.resize(nValues);
      r.ReadFloats(values.data(), nValues);
      std::memcpy(Out, values.data(), need * sizeof(float));
      Time = static_cast<float>(static_cast<double>(tick) / kAnimTicksPerSecond);
    };
    float lastTime = 0;
    switch (type) {
      case 0: {
        FRotationKeys.assign(count, {});
        for (TGRotationKey& k : FRotationKeys) {
          float wxyz[4];
          next(k.Time, wxyz);
          k.Value = {wxyz[1], wxyz[2], wxyz[3], wxyz[0]};
        }
        if (count) lastTime = FRotationKeys.back().Time;
        break;
      }
      case 1:
      case 2: {
        std::vector<TGVectorKey>& keys = type == 1 ? FScaleKeys : FPositionKeys;
        keys.assign(count, {});
        for (TGVectorKey& k : keys) next(k.Time, &k.Value.X);
        if (count) lastTime = keys.back().Time;
        break;
      }
      default: {
        FMatrixKeys.assign(count, {});
        for (TGMatrixKey& k : FMatrixKeys) next(k.Time, &k.Value.m[0][0]);
        if (count) lastTime = FMatrixKeys.back().Time;
        break;
      }
    }
    // A list without keys is an empty list: it adds no time.
    Length = std::max(Length, lastTime);
  } catch (const xfile::XFileError& e) {
    UGUtils::Log(e.what());
    RaiseError("TGXFrameAnim.Create", "ChildData.GetData failed");
  }
}

TGXFrameAnim::TGXFrameAnim(TGXFrame& Root, valuestream::ValueReader& R) {
  const std::string name = R.ReadString();
  FAffectFrame = Root.FindFrame(name);
  // The writer never produces this; a broken dump gets a clear error.
  if (!FAffectFrame) RaiseError("TGXFrameAnim.CreateFromDump", "Referenced frame \"" + name + "\" not found");
  ReadKeyBlock(R, FMatrixKeys);
  ReadKeyBlock(R, FRotationKeys);
  ReadKeyBlock(R, FScaleKeys);
  ReadKeyBlock(R, FPositionKeys);
  NoteKeyOrder();
}

TGXFrameAnim::TGXFrameAnim(TGXFrame& Frame, std::vector<TGMatrixKey> MatrixKeys,
                           std::vector<TGRotationKey> RotationKeys, std::vector<TGVectorKey> ScaleKeys,
                           std::vector<TGVectorKey> PositionKeys)
    : FAffectFrame(&Frame),
      FMatrixKeys(std::move(MatrixKeys)),
      FRotationKeys(std::move(RotationKeys)),
      FScaleKeys(std::move(ScaleKeys)),
      FPositionKeys(std::move(PositionKeys)) {
  NoteKeyOrder();
}

bool TGXFrameAnim::GetMatrixKey(float Time, TGMatrix& Out) const {
  TKeySpan s;
  if (!FindKeySpan(FMatrixKeys, FKeysInOrder[0], Time, s)) return false;
  Out = FMatrixKeys[s.U > 0.5f ? s.K1 : s.K0].Value;
  return true;
}

bool TGXFrameAnim::GetRotationKey(float Time, d3dx::Quaternion& Out) const {
  TKeySpan s;
  if (!FindKeySpan(FRotationKeys, FKeysInOrder[1], Time, s)) return false;
  // The arc between two neighbouring keys is worked out once, with the list.
  Out = s.K0 == s.K1 ? FRotationKeys[s.K0].Value
                     : d3dx::QuaternionSlerpAlong(FRotationKeys[s.K0].Value, FRotationKeys[s.K1].Value,
                                                  FRotationArcs[s.K0], s.U);
  // The keys hold the inverse rotation of the frame.
  Out.W = -Out.W;
  return true;
}

bool TGXFrameAnim::GetScaleKey(float Time, TGVector3& Out) const {
  return VectorKeyAt(FScaleKeys, FKeysInOrder[2], Time, Out);
}

bool TGXFrameAnim::GetPositionKey(float Time, TGVector3& Out) const {
  return VectorKeyAt(FPositionKeys, FKeysInOrder[3], Time, Out);
}

// The common case of a bone key, a rotation and maybe a position, without
// the two products: multiplying by the identity and by a translation only
// adds zeros to the rotation's entries, which leaves each as it is so long
// as every value is finite and no rotation entry is a negative zero (a sum
// of zeros comes out positive). The last row is the position plus those
// zeros. Anything else goes through the products.
bool TGXFrameAnim::ComposeRotationAndPosition(const d3dx::Quaternion& Rotation, const TGVector3* Position) {
  TGMatrix m = d3dx::MatrixRotationQuaternion(Rotation);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float v = m.m[i][j];
      if (!std::isfinite(v) || (v == 0 && std::signbit(v))) return false;
    }
  if (Position) {
    const float p[3] = {Position->X, Position->Y, Position->Z};
    for (int j = 0; j < 3; ++j) {
      if (!std::isfinite(p[j])) return false;
      m.m[3][j] = 0.0f + p[j];
    }
  }
  FAffectFrame->Transform = m;
  FAffectFrame->Locked = false;
  return true;
}

void TGXFrameAnim::SetComposed(const TGVector3* Scale, const d3dx::Quaternion* Rotation,
                               const TGVector3* Position) {
  if (!Scale && !Rotation && !Position) return;
  if (!Scale && Rotation && ComposeRotationAndPosition(*Rotation, Position)) return;
  TGMatrix m = d3dx::MatrixIdentity();
  if (Scale) m = d3dx::MatrixMultiply(m, d3dx::MatrixScaling(Scale->X, Scale->Y, Scale->Z));
  if (Rotation) m = d3dx::MatrixMultiply(m, d3dx::MatrixRotationQuaternion(*Rotation));
  if (Position) m = d3dx::MatrixMultiply(m, d3dx::MatrixTranslation(Position->X, Position->Y, Position->Z));
  FAffectFrame->Transform = m;
  FAffectFrame->Locked = false;
}

void TGXFrameAnim::Apply(float Time) {
  if (Time < 0) Time = 0;
  TGMatrix matrix;
  if (GetMatrixKey(Time, matrix)) {
    FAffectFrame->Transform = matrix;
    FAffectFrame->Locked = false;
    return;
  }
  TGVector3 scale, position;
  d3dx::Quaternion rotation;
  const bool hasScale = GetScaleKey(Time, scale);
  const bool hasRotation = GetRotationKey(Time, rotation);
  const bool hasPosition = GetPositionKey(Time, position);
  SetComposed(hasScale ? &scale : nullptr, hasRotation ? &rotation : nullptr,
              hasPosition ? &position : nullptr);
}

void TGXFrameAnim::ApplyBlended(float T1, float T2, float W) {
  if (T1 < 0) T1 = 0;
  if (T2 < 0) T2 = 0;
  if (T1 == T2) {
    Apply(T2);
    return;
  }
  if (!FMatrixKeys.empty()) {
    GetMatrixKey(W >= 0.5f ? T2 : T1, FAffectFrame->Transform);
    FAffectFrame->Locked = false;
    return;
  }
  TGVector3 s1, s2, p1, p2;
  d3dx::Quaternion r1, r2;
  const bool hasScale = GetScaleKey(T1, s1) && GetScaleKey(T2, s2);
  const bool hasRotation = GetRotationKey(T1, r1) && GetRotationKey(T2, r2);
  const bool hasPosition = GetPositionKey(T1, p1) && GetPositionKey(T2, p2);
  const TGVector3 scale = hasScale ? d3dx::Vec3Lerp(s1, s2, W) : TGVector3{};
  const d3dx::Quaternion rotation = hasRotation ? d3dx::QuaternionSlerp(r1, r2, W) : d3dx::Quaternion{};
  const TGVector3 position = hasPosition ? d3dx::Vec3Lerp(p1, p2, W) : TGVector3{};
  SetComposed(hasScale ? &scale : nullptr, hasRotation ? &rotation : nullptr,
              hasPosition ? &position : nullptr);
}

void TGXFrameAnim::WriteDump(valuestream::ValueWriter& W) const {
  W.WriteString(FAffectFrame->Name);
  WriteKeyBlock(W, FMatrixKeys);
  WriteKeyBlock(W, FRotationKeys);
  WriteKeyBlock(W, FScaleKeys);
  WriteKeyBlock(W, FPositionKeys);
}

// ---------------------------------------------------------------- TGAnimationSet

TGAnimationSet::TGAnimationSet(TGXFrame& Root, const xfile::DataObject& DataObj) {
  Name = DataObj.Name().empty() ? "_UnnamedAnim" : DataObj.Name();
  for (const xfile::Child& child : DataObj.Children()) {
    if (child.IsReference() || child.Object->TypeName() != "Animation") continue;
    float length = 0;
    AddFrameAnim(std::make_unique<TGXFrameAnim>(Root, length, *child.Object));
    Length = std::max(Length, length);
  }
}

TGAnimationSet::TGAnimationSet(TGXFrame& Root, valuestream::ValueReader& R) {
  Name = R.ReadString();
  Length = R.ReadSingle();
  // A frame animation record takes at least a name and four counts.
  const int32_t n = R.ReadCount(2 + 4 * 2);
  for (int32_t i = 0; i < n; ++i) AddFrameAnim(std::make_unique<TGXFrameAnim>(Root, R));
}

void TGAnimationSet::SetTime(float Time) {
  for (auto& anim : FFrameAnims) anim->Apply(Time);
}

void TGAnimationSet::BlendTimes(float T1, float T2, float W) {
  for (auto& anim : FFrameAnims) anim->ApplyBlended(T1, T2, W);
}

TGXFrameAnim* TGAnimationSet::FindFrameAnim(const std::string& FrameName) const {
  for (auto& anim : FFrameAnims)
    if (anim->FAffectFrame->Name == FrameName) return anim.get();
  return nullptr;
}

void TGAnimationSet::WriteDump(valuestream::ValueWriter& W) const {
  W.WriteString(Name);
  W.WriteSingle(Length);
  W.WriteInteger(FrameAnimCount());
  for (auto& anim : FFrameAnims) anim->WriteDump(W);
}
