#pragma once
// The built-in images and sounds: the registry of embedded files, loading
// the images once at start-up, and the sprite chosen per style and role.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "assets/embedded.h"
#include "platform/image/image.h"

namespace zo {

// Images in load order.
enum ImageId {
  kImgBase, kImgBaseB, kImgBaseC, kImgShot,
  kImgInvader1, kImgInvader2, kImgInvader3,
  kImgInvader1B, kImgInvader2B, kImgInvader3B,
  kImgInvader1C, kImgInvader2C, kImgInvader3C,
  kImgBackdrop, kImgBackdrop2, kImgBackdrop3,
  kImgBlock, kImgUfo,
  kImageCount
};

// Sounds in load order.
enum SoundId {
  kSndShoot, kSndInvShot, kSndBoom, kSndBonusLife,
  kSndMarch1, kSndMarch2, kSndMarch3, kSndMarch4,
  kSndUfo, kSndUfoShot,
  kSoundCount
};

struct AssetRegistry {
  std::vector<EmbeddedFile> files;
};

struct Assets {
  std::array<Image, kImageCount> images;
  std::array<int, kSoundCount> sounds{};  // platform sound handles
};

std::string_view ImageName(ImageId id);
std::string_view SoundName(SoundId id);

void RegisterEmbeddedFiles(AssetRegistry& registry);
// The registered bytes of a name; empty when there is no such file.
std::span<const std::uint8_t> FindEmbeddedFile(const AssetRegistry& registry, std::string_view name);
// Decodes every image. The sounds' handles are filled in by start-up, which
// loads them into the machine's audio.
void LoadImages(Assets& assets, const AssetRegistry& registry);

// Sprites by style (1, 2, and 3 for any other value) and role.
const Image& BaseImage(const Assets& assets, int style);
// invtype 1: 30-point invader; 2 or 3: 20-point; 4 or 5: 10-point.
const Image& InvaderImage(const Assets& assets, int style, int invtype);

}  // namespace zo
