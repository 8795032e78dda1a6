// The generators of the game's default data. Each kind of art has its own
// source file beside this one and one entry in the list of Generators.cpp;
// every generator writes below the data folder it is given and must give the
// same bytes on every run.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace datagen {

// Runs every generator in list order; throws std::runtime_error on failure.
void GenerateAll(const std::filesystem::path& dataDir);

// Where the generated files lie, relative to the data folder. The pool
// folders follow the sequence names: Root "gfx", Path "ui" holds the
// sequence "ui/loading_movie".
inline const std::string kLoadingMovieFile = "gfx/ui/loading_movie.4.png";
inline constexpr int kLoadingMovieFrames = 4;
inline constexpr int kLoadingMovieWidth = 240;  // one frame
inline constexpr int kLoadingMovieHeight = 96;

// The loading window's pictures, read from the working folder at start-up
// (outside gfx/: they are no pool art): the background and the empty and
// full progress bars.
inline const std::string kLoaderBackgroundFile = "loader/background.png";
inline const std::string kLoaderBarEmptyFile = "loader/bar_empty.png";
inline const std::string kLoaderBarFullFile = "loader/bar_full.png";
inline constexpr int kLoaderWidth = 800;
inline constexpr int kLoaderHeight = 600;
inline constexpr int kLoaderBarWidth = 300;
inline constexpr int kLoaderBarHeight = 44;

// An image font "<Id>" is the sequence "fonts/<id>" (gfx/fonts/<id>.png with
// its alpha partner <id>_a.png) and the resource element in
// Generated/<Id>.xml, ready to be included into CoreConfig.xml.
std::string ImageFontSheetFile(const std::string& id);
std::string ImageFontAlphaFile(const std::string& id);
std::string ImageFontElementFile(const std::string& id);
// The outlined image fonts of the score sheet: white glyphs ringed by a
// dark pixel; Points the face's size (7.5 points: a 10-pixel em).
struct OutlinedFont {
  const char* Id;
  double Points;
  uint32_t Style;  // sysfont::kStyle* flags
};
inline constexpr OutlinedFont kOutlinedFonts[] = {
    {"frame", 7.5, 0}, {"frame_total", 9, 0}, {"total", 13.5, 1}};

// The default sounds, named by the Track and Sound elements of
// core/Sounds.xml. Lower-case extensions: only these make streams.
inline const std::string kMenuLoopFile = "sfx/tracks/loop.ogg";
inline const std::string kComixLoopFile = "sfx/tracks/comixloop.mod";
inline const std::string kPoemFile = "sfx/tracks/ZVPoem.ogg";
inline const std::string kClickFile = "sfx/ui/compress.wav";

// The skinned, animated test character and its texture, the sequence
// "models/testchar_skin" of a pool folder that gives each image a texture of
// its own (Root "gfx", Path "models").
inline const std::string kTestCharacterFile = "models/testchar.x";
inline const std::string kTestCharacterSkinFile = "gfx/models/testchar_skin.png";
inline constexpr int kTestCharacterSkinSize = 128;

// The first interface look, in the "Interface" pool: the button's four
// frames in one strip (normal, over, pressed, disabled), the dialog frame
// with its 24-pixel margins around a tile that repeats, the screens'
// backdrop, and the mouse pointer with its tip on its top-left pixel and an
// alpha partner.
inline const std::string kButtonFile = "gfx/ui/button.4.png";
inline constexpr int kButtonFrames = 4;
inline constexpr int kButtonWidth = 160;  // one frame
inline constexpr int kButtonHeight = 40;
inline const std::string kDialogFile = "gfx/ui/dialog.png";
inline constexpr int kDialogSize = 96;
inline constexpr int kDialogMargin = 24;
inline const std::string kBackdropFile = "gfx/ui/backdrop.png";
inline const std::string kCursorFile = "gfx/ui/Cursor.png";
inline const std::string kCursorAlphaFile = "gfx/ui/Cursor_a.png";
inline constexpr int kCursorWidth = 16;
inline constexpr int kCursorHeight = 24;

// The match's overlay pictures, the sequences "ui/overlay/<name>" of the
// "Interface" pool (each with an "_a" alpha partner): the banners (spare,
// strike .. fivestrike, youlose, youwin, levelcomplete, levelfailed, draw),
// the badges next_player and dirty_trick, menumask (800 x 600) and the
// curtains aurora1 and aurora2.
inline const std::string kOverlayFolder = "gfx/ui/overlay/";
inline constexpr int kOverlayBannerWidth = 512;
inline constexpr int kOverlayBannerHeight = 96;

// The players' portraits, 64 x 64, in the pool folder gfx/avatars: the
// sequences "avatars/avatar1".."avatars/avatar8" and "avatars/guest".
inline constexpr int kAvatarCount = 8;
inline constexpr int kAvatarSize = 64;
inline const std::string kGuestAvatarFile = "gfx/avatars/guest.png";
std::string AvatarFile(int index);  // index 0..kAvatarCount - 1

// The particle images, at most 64 x 64 with "_a" alpha partners, in the pool
// folder gfx/effects/particles: the sequences "effects/particles/flame0" to
// "effects/particles/CellCrashDust" of the pool "Particles".

// A lightmapped piece of level geometry (the "CustomMesh" pair of models,
// textures "models/lanedemo_floor", "_wall", "_light") and the ball trail's
// tiles "textures/oil_tile" and "textures/burn_tile01".."burn_tile08"; the
// scenery's "textures/snow" and the sea "models/scene_ice/LVLIceSeaTileDiff".
inline const std::string kLevelDiffuseFile = "models/lanedemo_diffuse.x";
inline const std::string kLevelLightmapFile = "models/lanedemo_lightmap.x";
inline constexpr int kBurnTileFrames = 8;
// The splash screen in the "Interface" pool: its opaque black backdrop
// "ui/splash_backdrop" and the logo cards "ui/logo1".."ui/logo3" (the
// title, the quibb emblem, the studio), and the studio's jingle.
inline const std::string kSplashBackdropFile = "gfx/ui/splash_backdrop.png";
inline const std::string kSplashLogoFiles[3] = {"gfx/ui/logo1.png", "gfx/ui/logo2.png", "gfx/ui/logo3.png"};
inline constexpr int kSplashLogoWidth = 400;
inline constexpr int kSplashLogoHeight = 200;
inline const std::string kJingleFile = "sfx/ui/pladrix.wav";

// The generators.
void GenerateTestCharacter(const std::filesystem::path& dataDir);
void GenerateModelTextures(const std::filesystem::path& dataDir);
void GenerateLoadingMovie(const std::filesystem::path& dataDir);
void GenerateImageFonts(const std::filesystem::path& dataDir);
void GenerateSounds(const std::filesystem::path& dataDir);
void GenerateLoaderPictures(const std::filesystem::path& dataDir);
void GenerateInterfaceArt(const std::filesystem::path& dataDir);
void GenerateAvatars(const std::filesystem::path& dataDir);
void GenerateParticles(const std::filesystem::path& dataDir);
// The quibb (models/quibb/quibb.x, its skin and the shields in the pool
// folder gfx/models/quibb), the seagull (models/chaika.x), the penguin and
// the bear (models/penguin.x, models/bear.x) and the ragdoll view's grid
// "models/rek".
void GenerateQuibb(const std::filesystem::path& dataDir);
void GenerateLevelArt(const std::filesystem::path& dataDir);
void GenerateSplashArt(const std::filesystem::path& dataDir);
// The balls, the dice and the gloves (models/items), their textures in the
// pool folder gfx/models/items, the spring, the rocket's flare frames
// (gfx/effects/rocket_flare) and the ball's two sounds.
inline const std::string kSandBallBreakFile = "sfx/ball/sandballbreak.wav";
inline const std::string kBallFallFile = "sfx/ball/ballfall.wav";
void GenerateBall(const std::filesystem::path& dataDir);
// The rocket throw's aiming sector "textures/rocket_area" (page-filling, its
// apex at the bottom centre) and pointer strip "textures/rocket_pointer"
// (pointing up), with "_a" alpha partners, in the pool folder gfx/textures.
inline constexpr int kRocketAreaSize = 256;
inline constexpr int kRocketPointerWidth = 16;
inline constexpr int kRocketPointerHeight = 256;
void GenerateRocketArea(const std::filesystem::path& dataDir);

// The controls' look in the "Interface" pool: the check box's six frames
// (unchecked normal, over, pressed, then the same ticked); the scroll bars'
// tracks, the horizontal bar's fill, the four arrow buttons (normal, over,
// pressed, disabled) and the two knobs (normal, over, pressed); the edit
// box's panel with its margins; the tip's nine pieces "ui/tip_lefttop" ..
// "ui/tip_middle" (the bottom row 10 deeper for the tail); the stretchable
// button's "ui/stretch_left", "_tile" and "_right" in the button's four
// looks; and a medal "ui/trophiesicons/<Name>" for each trophy of the game
// configuration, its pivot at its centre.
inline const std::string kCheckBoxFile = "gfx/ui/checkbox.6.png";
inline constexpr int kCheckBoxSize = 20;
inline const std::string kScrollTrackFile = "gfx/ui/scroll_track.png";
inline const std::string kHScrollTrackFile = "gfx/ui/hscroll_track.png";
inline const std::string kHScrollFullFile = "gfx/ui/hscroll_full.png";
inline const std::string kScrollUpFile = "gfx/ui/scroll_up.4.png";
inline const std::string kScrollDownFile = "gfx/ui/scroll_down.4.png";
inline const std::string kScrollLeftFile = "gfx/ui/scroll_left.4.png";
inline const std::string kScrollRightFile = "gfx/ui/scroll_right.4.png";
inline const std::string kScrollSliderFile = "gfx/ui/scroll_slider.3.png";
inline const std::string kHScrollSliderFile = "gfx/ui/hscroll_slider.3.png";
inline constexpr int kScrollArrowSize = 16;  // the bars' thickness too
// The vertical knob is 6 narrower than the bar: the bar places it 3 to the right.
inline constexpr int kScrollKnobWidth = 10;
inline constexpr int kScrollKnobLength = 24;
inline const std::string kEditBoxFile = "gfx/ui/editbox.png";
inline constexpr int kEditBoxMargin = 4;
inline constexpr const char* kTipFilePrefix = "gfx/ui/tip_";
inline constexpr int kTipCorner = 12;
inline constexpr const char* kStretchFilePrefix = "gfx/ui/stretch_";
inline constexpr int kStretchHeight = 32, kStretchCapWidth = 16, kStretchTileWidth = 8;
inline constexpr const char* kTrophyIconFolder = "gfx/ui/trophiesicons/";
inline constexpr int kTrophyIconSize = 96;
void GenerateControlsArt(const std::filesystem::path& dataDir);
// The lane objects: the obstacle and the magnet (models/items), the lane
// decals (gfx/effects, gfx/textures/najdak) and the objects' five sounds.
inline const std::string kExtraSpeedSoundFile = "sfx/lane/extraspeed.wav";
inline const std::string kOilSoundFile = "sfx/lane/oil.wav";
inline const std::string kScratchSoundFile = "sfx/lane/scratch.wav";
inline const std::string kElectroSoundFile = "sfx/lane/electro.wav";
inline const std::string kMagnetSoundFile = "sfx/lane/magnitoball.wav";
void GenerateLaneObjects(const std::filesystem::path& dataDir);
// The corpse cleaner (models/corpse_cleaner.x), the bonus pickup's three
// models (models/bonus), their tints and icons (gfx/models/bonus, its good/
// and bad/ folders), the glass burst (gfx/textures/glass0001..0008) and the
// cleaner's sound.
inline const std::string kTrupovozkaFile = "sfx/game/trupovozka.wav";
void GenerateCleanerAndPickups(const std::filesystem::path& dataDir);
void GenerateOverlayArt(const std::filesystem::path& dataDir);
// The match's shared art (gfx/effects/shadow_circle, gfx/textures/crunch,
// pow and ough, gfx/effects/comboblow.15), the levels' music loops
// (sfx/tracks/hall.mod, sea.mod, keep.mod) and the match sounds (sfx/match).
void GenerateMatchArt(const std::filesystem::path& dataDir);
// The levels' own art: the lane tiles gfx/levelNN/lane.png (kLaneTileSize
// square), the model textures gfx/models/levelNN and the models
// models/levelNN.
inline constexpr int kLaneTileSize = 512;
void GenerateLevelScenes(const std::filesystem::path& dataDir);
// The slot machine's cabinet and lamp (gfx/ui/gamescreen), the bonus icons
// (gfx/ui/gamescreen/bonusicons: every icon name of the bonus table and
// "empty") and the machine's four sounds (sfx/slot). The cabinet's windows
// are kCabinetWindowWidth wide from kCabinetWindowLeft, kCabinetWindowPitch
// apart, so the reels' 46-wide icons pass down their middles.
inline constexpr int kCabinetWidth = 424, kCabinetHeight = 304;
inline constexpr int kCabinetWindowLeft = 77, kCabinetWindowWidth = 70, kCabinetWindowPitch = 100;
inline constexpr int kBonusIconSize = 46;
struct BonusIcon {
  const char* Tex;
  const char* Caption;
  bool Good;
};
inline constexpr BonusIcon kBonusIcons[] = {
    {"smallball", "SB", false},   {"largeball", "LB", true},     {"boxer", "BOX", true},
    {"smallrunners", "SR", true}, {"largerunners", "LR", false}, {"extraspeed", "ES", true},
    {"oil", "OIL", false},        {"scratch", "SCR", false},     {"obstacles", "OBS", false},
    {"jumps", "JMP", false},      {"shields", "SHD", false},     {"flags", "FLG", false},
    {"largequibbs", "LQ", true},  {"smallquibbs", "SQ", false},  {"shock", "ZAP", false},
    {"magnet", "MAG", false},     {"rocket", "RKT", true},       {"rubberball", "RUB", true},
    {"sandball", "SND", true},    {"megatron", "777", true}};
void GenerateSlotMachine(const std::filesystem::path& dataDir);
// The quibbs' voices of the match: "Turkey", "SixPack", the comments and the
// taunts, each the file VoiceFile(name) ("sfx/voices/<name in lower case>.wav").
std::string VoiceFile(const std::string& SoundName);
void GenerateMatchVoices(const std::filesystem::path& dataDir);
// The score panels' art in the pool "ScorePanels" (gfx/ui/score): the
// one-player panel's frame "ui/score/sp_frame", the two-player panel's
// "ui/score/mp_frame", the score sheet's card "ui/score/sheet", the shade of
// the waiting player's sheet "ui/score/shade", the player cards
// "ui/score/player_left" and "ui/score/player_right", the rack seen from
// above with every spot empty "ui/score/rack" (the fallen look), the
// standing pin "ui/score/pin" and the challenge goals "ui/score/goal"
// (one frame per goal of kChallengeGoals); and the story opponent's portrait
// "avatars/santa" (kAvatarSize square) in the "Avatars" pool.
inline constexpr int kChallengeGoals[] = {100, 120, 150, 170, 190, 210, 230, 250, 280, 300};
inline constexpr int kPinMarkerSize = 14;
// The rack: pins 2 apart across a row, rows one pin apart, a 3-pixel margin.
inline constexpr int kRackWidth = 3 * (kPinMarkerSize + 2) + kPinMarkerSize + 6;
inline constexpr int kRackHeight = 4 * kPinMarkerSize + 6;
inline const std::string kSantaAvatarFile = "gfx/avatars/santa.png";
void GenerateScorePanels(const std::filesystem::path& dataDir);
// The ball in play's sounds in sfx/shot: the gutter, the rubber ball's
// jump, the lone quibb's zoom, the strike replay, the shark and the pin
// falls by count.
void GenerateShotSounds(const std::filesystem::path& dataDir);

// A match's end and its photographs: the photo placeholders
// "textures/photos/photoplaceholder1".."4" (a pool folder that gives each
// its own texture), the ball textures' thumbnails "ui/ballthumbs/ball1"..
// "6" with alpha partners, and the sounds "gettrophy", "photo", "youwin"
// and "youlose" in sfx/match.
inline constexpr int kPhotoPlaceholderCount = 4;
inline constexpr int kPhotoPlaceholderSize = 256;
inline constexpr int kBallThumbCount = 6;
inline constexpr int kBallThumbSize = 64;
std::string PhotoPlaceholderFile(int n);
std::string BallThumbFile(int n);
std::string BallThumbAlphaFile(int n);
void GenerateMatchResultArt(const std::filesystem::path& dataDir);
// The game screen's controls in the "Interface" pool (gfx/ui/gamescreen):
// the menu button's four looks "ui/gamescreen/menu_button", the pause menu's
// frame "ui/gamescreen/game_menu" (kGameMenuMargin on every side), the
// throw-force gauge's strips "ui/gamescreen/force_empty" and "force_full",
// the slide's "ui/gamescreen/side_arrows" and the steering arrow
// "ui/gamescreen/steer_arrow" (pointing up), each with an "_a" partner.
inline constexpr int kMenuButtonWidth = 96, kMenuButtonHeight = 32;
inline constexpr int kGameMenuSize = 96, kGameMenuMargin = 24;
inline constexpr int kForceBarWidth = 24, kForceBarHeight = 200;
inline constexpr int kSideArrowsWidth = 240, kSideArrowsHeight = 40;
inline constexpr int kSteerArrowWidth = 32, kSteerArrowHeight = 96;
void GenerateGameScreenArt(const std::filesystem::path& dataDir);

}  // namespace datagen
