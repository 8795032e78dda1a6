/*
 * Keeps a one-clip animotion, places it at the mouse point and draws it on request.
 */
#include "UCursor.h"

TCursor::TCursor(TGBaseAppData& AppData) : Animotion(std::make_shared<TGInterfaceAnimotion>(AppData)) {
  // Kind starts at 0, so this passes the equality test and builds the clip.
  SetKind(1);
}

void TCursor::SetKind(uint8_t K) {
  if (K == Kind) return;
  Kind = K;
  Animotion->Clear();
  const IGClipSegPtr clip = Animotion->AddClip(0);
  clip->SetSeqId("ui/Cursor");
  clip->SetPivot(apLeftTop);
}

void TCursor::Draw(int32_t X, int32_t Y) {
  const IGActiveChannelPtr& ch = Animotion->Channel(0);
  ch->SetX(X);
  ch->SetY(Y);
  if (Visible) Animotion->Draw(true);
}
