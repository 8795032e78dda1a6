// The stored profiles' reader and its recovery, on a fixture configuration:
// any "Data" text gives at most MaxPlayers whole profiles with every stored
// value in range and a current profile among them, never a crash or an
// error; and what it recovered writes and reads back unchanged. The input is
// tried both as the stream (hex-encoded, as the game stores it) and as the
// stored text itself.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "GameDataRig.h"
#include "ODELibraryGuard.h"
#include "UGUtils.h"
#include "UGameData.h"

namespace {

// The game data makes the match's physics world: the library is held for
// the whole run.
const ODELibraryGuard kPhysics;

// A private per-user folder, removed again at exit.
struct TempHome {
  std::string Path;
  TempHome() {
    char tmpl[] = "/tmp/zv-fuzz-profiles-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    Path = dir ? dir : "/tmp";
    setenv("XDG_DATA_HOME", Path.c_str(), 1);
  }
  ~TempHome() {
    std::error_code ec;
    if (Path != "/tmp") std::filesystem::remove_all(Path, ec);
  }
};

TGameData& Game() {
  static TempHome home;
  static testsupport::GameDataRig rig(home.Path + "/config");
  static std::unique_ptr<TGameData> data = rig.Start();
  return *data;
}

std::string Rewrite(const TProfileLoadRec& Loaded) {
  valuestream::ValueWriter w;
  int32_t current = -1;
  for (size_t i = 0; i < Loaded.Players.size(); ++i)
    if (Loaded.Players[i].get() == Loaded.Current) current = static_cast<int32_t>(i);
  w.WriteInteger(current);
  w.WriteInteger(static_cast<int32_t>(Loaded.Players.size()));
  for (const auto& p : Loaded.Players) p->WriteToStream(w);
  return w.Take();
}

void Check(TGameData& Game, std::string_view Stored) {
  const TProfileLoadRec loaded = Game.ReadProfiles(Stored);
  if (static_cast<int32_t>(loaded.Players.size()) > Game.MaxPlayers()) __builtin_trap();
  if (loaded.Current && loaded.Players.empty()) __builtin_trap();
  for (const auto& p : loaded.Players) {
    if (p->IsNew || p->Avatar < 0 || p->Avatar > 2 || p->Ball < 0 || p->Ball > 4 || p->Stage < 0 ||
        p->Stage > 2 || p->Challenge < 0 || p->Challenge > 9 || p->Cups1 < 0 || p->Cups1 > 2 ||
        p->Cups2 < 0 || p->Cups2 > 2 || p->MusicVolume < 0 || p->MusicVolume > 100 || p->SoundVolume < 0 ||
        p->SoundVolume > 100)
      __builtin_trap();
    p->GetAvatarSeqId();
    p->GetBallTextureSeqId();
  }
  const std::string bytes = Rewrite(loaded);
  const TProfileLoadRec again = Game.ReadProfiles(UGUtils::StrToHex(bytes));
  if (again.Damaged || again.Players.size() != loaded.Players.size() || Rewrite(again) != bytes)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TGameData& game = Game();
  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  Check(game, UGUtils::StrToHex(input));
  Check(game, input);
  return 0;
}
