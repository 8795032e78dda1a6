// The developer's animation viewer on the game screen: the quibb model in a
// small 3D view of its own, playing one named sequence of the game's
// "AnimationSequences" at a time, "NextSeq" and "PrevSeq" stepping through
// them (and the default pose, the file's own, before the first), "Lerp"
// blending a change over 0.1 s, "SeqTitle" naming what is shown. The
// developer keys of the match show and hide it.
//
// The viewer poses the model every quibb shares, so it starts each frame
// from the file's pose: nothing the last quibb drawn left behind (a
// ragdoll's locked frames, its mouth turn) reaches the view.
#pragma once
#include <cstdint>
#include <string>

#include "UGWidget.h"
#include "UGXML.h"

class TAnimSequenceManager;
class TGModel;

namespace USequenceViewer {
// The children the viewer binds.
inline const std::string kNextButton = "NextSeq";
inline const std::string kPrevButton = "PrevSeq";
inline const std::string kLerpBox = "Lerp";
inline const std::string kTitle = "SeqTitle";
// The shared model of the quibbs, and its meshes a sequence may show.
inline const std::string kModel = "quibb";
inline const std::string kFlagMesh = "Flag";
inline const std::string kShieldMesh = "Shield";
inline const std::string kMouthFrame = "Mouth";
inline const std::string kDrawFlag = "DrawFlag";
inline const std::string kDrawShield = "DrawShield";
// The title of the file's own pose.
inline const std::string kDefaultTitle = "<default>";
// Seconds a change of sequence blends over.
inline constexpr float kBlendTime = 0.1f;
// The view's backdrop, and the mouth held a little open (radians about Y).
inline constexpr uint32_t kBackColor = 0xFF009376u;
inline constexpr float kMouthTurn = -0.0698f;
}  // namespace USequenceViewer

class TSequenceViewer : public TGWidget {
 public:
  static const TGWidgetClass Class;
  // AppData must be the game's own root: the viewer reads the first
  // "AnimationSequences" of its game configuration and plays them through
  // its match object's sequence manager.
  explicit TSequenceViewer(TGAppData* AppData);
  // Over the given "AnimationSequences" element and manager; the manager
  // must outlive the widget.
  TSequenceViewer(TGAppData* AppData, IGXMLNodePtr Sequences, const TAnimSequenceManager& SeqManager);
  const TGWidgetClass& ClassType() const override { return Class; }

  // Binds "NextSeq", "PrevSeq" and "Lerp" (checked), and titles the view.
  // A missing child, or one of another class, raises.
  void Loaded() override;
  // The clocks by the interface timer, the backdrop over the widget's own
  // rectangle, then the posed quibb in a lit 3D view of that rectangle with
  // its own cleared depth. The render state comes back also when posing or
  // drawing raises (a sequence the manager does not know raises its error).
  void DrawSelf() override;

  // One step through the sequences and the default pose (-1), each way
  // round; the clock starts again, and the change blends when Lerp is on.
  void NextSeq();
  void PrevSeq();
  // "SeqTitle": the shown sequence's name, or the default's title.
  void UpdateTitle();
  // The sequence clock and the blend's rest advanced by Dt seconds.
  void Step(double Dt);
  // Poses Model for what is shown: from the file's pose, the default with
  // flag and shield, or the sequence (blended while a change runs), the
  // mouth turned, flag and shield as the sequence's flags say.
  void Pose(TGModel& Model) const;

  int32_t SequenceCount() const;
  // The name of sequence I of the element, in document order.
  std::string SequenceName(int32_t I) const;

  int32_t Index = -1;
  float Time = 0;
  float BlendFrom = 0;
  float BlendTime = 0;
  bool Lerp = true;

 private:
  void BeginBlend();

  IGXMLNodePtr FSequences;
  IGXMLCollectionPtr FItems;
  const TAnimSequenceManager* FSeqManager;
};
