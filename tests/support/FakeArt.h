// Art made in memory for tests and benchmarks of the 2D drawing: sequence
// pools of sequences with chosen sizes and frame counts, and a fixed-width
// font (10 units a character, 20 high, with a chosen set of glyphs), both
// declared as resources of a small configuration and loaded by a real
// resource manager, so that code under test finds them through GetSeq and
// GetFont exactly as it finds the game's art. Header-only and free of
// GoogleTest, so benchmarks can use it too.
//
//   testsupport::FakeArt Art(*Dev, testsupport::FakePool("art", {{"ui/box", 32, 16, 3}}) +
//                                      testsupport::FakeFontXml("fixed", "abc "));
//   Art.Manager->GetSeq("ui/box");  Art.Font("fixed").Draws;
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGXML.h"

namespace testsupport {

// One sequence of a fake pool: Frames frames of Width x Height pixels.
struct FakeSeq {
  std::string Name;
  int32_t Width = 16, Height = 16, Frames = 1;
};

// A "TestSeqPool" resource: its "Seq" children (Name, Width, Height,
// Frames) become white sprites in the pool's own pack, named in lower case.
class FakeSeqPool : public TGSeqPool {
 public:
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }

  FakeSeqPool(const TGResContextRec& Context, const IGXMLNodePtr& Node)
      : TGSeqPool(Context, TGPixelFormat::pfA8R8G8B8, 512, 512) {
    Id = Node->GetString("Id");
    const IGXMLCollectionPtr seqs = Node->GetCollection("Seq");
    for (int32_t i = 0; i < seqs->Count(); ++i) {
      const IGXMLNodePtr s = seqs->Item(i);
      const int32_t w = s->GetInt("Width"), h = s->GetInt("Height");
      // Named as a folder's file names it: in lower case, so look-ups find
      // it by any case as they find the game's art.
      auto seq = std::make_unique<TGSequence>(UGSeqPool::SequenceName("", s->GetString("Name")));
      for (int32_t f = 0; f < s->GetIntDef("Frames", 1); ++f) {
        auto sprite = TGSprite::CreateInPack(*Pack, w, h, false);
        TGBitmap white(w, h);
        white.Fill(0xFFFFFFu);
        sprite->LoadBitmaps(white, nullptr, false);
        seq->AddFrame(std::move(sprite));
      }
      AddSequence(std::move(seq));
    }
  }
};
inline const TGResourceClass FakeSeqPool::Class{"TestSeqPool", &TGSeqPool::Class,
                                                &CreateResourceFromXML<FakeSeqPool>};

// A "TestFont" resource: every glyph 10 units wide, text 20 high (0 for
// empty text, as image fonts measure), or "CharWidth" and "Height" where
// given, the characters of "Glyphs" only (all characters when it is absent). Drawing records each call in
// Draws; a character without a glyph raises as an image font does.
class FakeFont : public TGFont {
 public:
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }
  static constexpr double kCharWidth = 10, kHeight = 20;

  struct DrawRec {
    std::string Text;
    uint32_t Color;
    double X, Y, Scale;
  };
  std::vector<DrawRec> Draws;

  FakeFont(const TGResContextRec& Context, const IGXMLNodePtr& Node)
      : TGFont(Context, Node),
        CharWidth(Node->GetFloatDef("CharWidth", kCharWidth)),
        TextHeight(Node->GetFloatDef("Height", kHeight)),
        FAll(!Node->HasAttribute("Glyphs")),
        FGlyphs(Node->GetStringDef("Glyphs", "")) {}
  const double CharWidth, TextHeight;

  void Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y, double Scale) override {
    for (char c : Text) Check(c);
    Draws.push_back({Text, ColorOf(Colors, 0), X, Y, Scale});
  }
  void TextExtent(const std::string& Text, double& Width, double& Height) override {
    for (char c : Text) Check(c);
    Width = CharWidth * double(Text.size());
    Height = Text.empty() ? 0 : TextHeight;
  }
  bool HasChar(char C) override { return FAll || FGlyphs.find(C) != std::string::npos; }
  double MaxCharWidth() override { return CharWidth; }
  double Height() override { return TextHeight; }

 private:
  void Check(char C) {
    if (!HasChar(C))
      UGUtils::RaiseError("TGImageFont.FindGlyph", "Font: \"" + Id + "\", Glyph: \"" + std::string(1, C) +
                                                       "\", Code: " + UGUtils::IntToStr(uint8_t(C)));
  }
  bool FAll;
  std::string FGlyphs;
};
inline const TGResourceClass FakeFont::Class{"TestFont", &TGFont::Class, &CreateResourceFromXML<FakeFont>};

// The "Resource" element of a fake pool.
inline std::string FakePool(const std::string& Id, const std::vector<FakeSeq>& Seqs) {
  std::string x = "<Resource Type=\"TestSeqPool\" Id=\"" + Id + "\">";
  for (const FakeSeq& s : Seqs)
    x += "<Seq Name=\"" + s.Name + "\" Width=\"" + UGUtils::IntToStr(s.Width) + "\" Height=\"" +
         UGUtils::IntToStr(s.Height) + "\" Frames=\"" + UGUtils::IntToStr(s.Frames) + "\"/>";
  return x + "</Resource>";
}

// The "Resource" element of a fake font; Glyphs empty means every character.
inline std::string FakeFontXml(const std::string& Id, const std::string& Glyphs = "") {
  return "<Resource Type=\"TestFont\" Id=\"" + Id + "\"" +
         (Glyphs.empty() ? "" : " Glyphs=\"" + Glyphs + "\"") + "/>";
}

// Adds the fake resource types to the registry (once).
inline void RegisterFakeArt() {
  auto& classes = UGResource::ResourceClasses();
  for (const TGResourceClass* c : {&FakeSeqPool::Class, &FakeFont::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) UGResource::RegisterResourceClass(*c);
}

// A resource manager on Device whose configuration holds Resources (fake
// "Resource" elements) and Sets (further "ResourceSet" elements); the set
// "Art" of every resource is active from the start.
struct FakeArt {
  std::unique_ptr<TGResManager> Manager;

  FakeArt(TGGraphicsDevice& Device, const std::string& Resources, const std::string& Sets = "") {
    RegisterFakeArt();
    TGResContextRec ctx;
    ctx.Device = &Device;
    ctx.Config = UGXML::LoadXML("<CoreConfig>" + Resources +
                                "<ResourceSet Name=\"Art\"><Include ResType=\"TestSeqPool\"/>"
                                "<Include ResType=\"TestFont\"/></ResourceSet>" +
                                Sets + "</CoreConfig>");
    Manager = std::make_unique<TGResManager>(ctx);
    Manager->SetResourceSet("Art");
  }
  FakeFont& Font(const std::string& Id) const { return static_cast<FakeFont&>(Manager->GetFont(Id)); }
};

}  // namespace testsupport
