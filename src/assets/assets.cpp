/*
 * Copies the embedded-file catalogue into a registry, looks files up by name, decodes every image
 * into the Assets array by its ImageId, and maps a style and invader type to a sprite.
 * RegisterEmbeddedFiles must run before LoadImages, since lookups read only the registry.
 */
#include "assets/assets.h"

namespace zo {

namespace {

// Indexed by ImageId, so entries follow the enum order; IsStrip and IsBackdrop rely on the invader
// strips and the backdrops forming contiguous ranges.
constexpr std::array<std::string_view, kImageCount> kImageNames = {
    "gfx/base.bmp",       "gfx/baseb.bmp",      "gfx/basec.bmp",      "gfx/shot.bmp",
    "gfx/invader1.bmp",   "gfx/invader2.bmp",   "gfx/invader3.bmp",   "gfx/invader1b.bmp",
    "gfx/invader2b.bmp",  "gfx/invader3b.bmp",  "gfx/invader1c.bmp",  "gfx/invader2c.bmp",
    "gfx/invader3c.bmp",  "gfx/backdrop.bmp",   "gfx/backdrop2.bmp",  "gfx/backdrop3.bmp",
    "gfx/block.bmp",      "gfx/ufo.bmp",
};

constexpr std::array<std::string_view, kSoundCount> kSoundNames = {
    "sfx/shoot.wav", "sfx/invshot.wav", "sfx/boom.wav", "sfx/bonuslife.wav", "sfx/1.wav",
    "sfx/2.wav",     "sfx/3.wav",       "sfx/4.wav",    "sfx/ufo.wav",       "sfx/ufoshot.wav",
};

bool IsStrip(int id) { return id >= kImgInvader1 && id <= kImgInvader3C; }
bool IsBackdrop(int id) { return id >= kImgBackdrop && id <= kImgBackdrop3; }

// Style 1 gives 0, 2 gives 1 and any other value 2, so style 7 picks the third variant.
int StyleIndex(int style) { return style == 1 ? 0 : style == 2 ? 1 : 2; }

}  // namespace

std::string_view ImageName(ImageId id) { return kImageNames[id]; }
std::string_view SoundName(SoundId id) { return kSoundNames[id]; }

void RegisterEmbeddedFiles(AssetRegistry& registry) {
  const auto files = EmbeddedFiles();
  registry.files.assign(files.begin(), files.end());
}

std::span<const std::uint8_t> FindEmbeddedFile(const AssetRegistry& registry, std::string_view name) {
  for (const EmbeddedFile& file : registry.files) {
    // The first exact name match wins; a missing name yields an empty span, which the loaders are
    // still given.
    if (file.name == name) return file.bytes;
  }
  return {};
}

void LoadImages(Assets& assets, const AssetRegistry& registry) {
  for (int id = 0; id < kImageCount; ++id) {
    const auto bytes = FindEmbeddedFile(registry, kImageNames[id]);
    std::optional<Image> image;
    if (IsStrip(id)) {
      image = LoadStrip(bytes, 16, 18, 0, 2, kSpriteMode);
    } else {
      image = LoadImage(bytes, IsBackdrop(id) ? kPictureMode : kSpriteMode);
    }
    // The assets are part of the program; a missing one simply stays empty.
    assets.images[id] = image ? std::move(*image) : Image{};
  }
}

const Image& BaseImage(const Assets& assets, int style) {
  return assets.images[kImgBase + StyleIndex(style)];
}

const Image& InvaderImage(const Assets& assets, int style, int invtype) {
  // Within each style the strips are stored 10-point, 30-point, 20-point.
  const int role = invtype == 1 ? 1 : (invtype == 2 || invtype == 3) ? 2 : 0;
  // Example: style 2 with invtype 4 gives role 0 and index 4 + 3 + 0, which is kImgInvader1B.
  return assets.images[kImgInvader1 + 3 * StyleIndex(style) + role];
}

}  // namespace zo
