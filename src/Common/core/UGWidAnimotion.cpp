/*
 * Builds the widget's animotion from its own element, on the clock that element picks; before the
 * parameters are applied there is none, and drawing does nothing.
 */
#include "UGWidAnimotion.h"

#include "UGAppData.h"

const TGWidgetClass TGWidAnimotion::Class{"Animotion", &CreateWidget<TGWidAnimotion>};

void TGWidAnimotion::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  if (n->GetBoolDef("RealTimer", false))
    Animotion = TGAnimotion::CreateTimed(*AppData->Resources, AppData->RealTimer.get());
  else
    Animotion = std::make_shared<TGInterfaceAnimotion>(*AppData);
  Animotion->Import(*n);
}

void TGWidAnimotion::DrawSelf() {
  if (Animotion) Animotion->Draw(true);
}
