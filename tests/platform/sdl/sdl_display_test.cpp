// The SDL display on SDL's off-screen video driver with the software
// renderer: window geometry, and what a shown picture looks like on screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sdl/sdl_display.h"

namespace zo {
namespace {

// Each test runs on SDL's off-screen video driver and software renderer from a fresh SDL_Init;
// TearDown closes the display before SDL_Quit so the window and renderer go while video is still
// up, and clears the hints so none leak into the next test.
class SdlDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Override priority makes these hints win over any driver named in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Display 0's bounds, which the full-screen tests expect the renderer's output to match.
    ASSERT_EQ(SDL_GetDisplayBounds(0, &desktop_), 0) << SDL_GetError();
  }
  void TearDown() override {
    CloseSdlDisplay(display_);
    SDL_Quit();
    SDL_ClearHints();
  }

  // What the renderer's output holds after the last present, as 0xRRGGBB.
  std::vector<std::uint32_t> ReadScreen(int& width, int& height) {
    SDL_GetRendererOutputSize(display_.renderer, &width, &height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // Reading the whole output, not the letterboxed logical area.
    SDL_RenderSetLogicalSize(display_.renderer, 0, 0);
    SDL_RenderSetViewport(display_.renderer, nullptr);
    // The pitch is width * 4 because ARGB8888 has four bytes a pixel.
    EXPECT_EQ(SDL_RenderReadPixels(display_.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   pixels.data(), width * 4), 0)
        << SDL_GetError();
    // Alpha is dropped so only colour is compared; ExpectShownAt masks its expected values the
    // same way.
    for (std::uint32_t& p : pixels) p &= 0xFFFFFFu;
    return pixels;
  }

  SDL_Rect desktop_{};
  SdlDisplay display_;
};

// Every pixel different, and alpha 0 throughout: the picture must still show
// opaque.
Picture Pattern(int width, int height) {
  Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  // The second argument takes x's low byte, the third y's low byte and the fourth 0x40 with x's
  // ninth bit in bit 0 and y's in bit 1, so pixels stay distinct up to 512 x 512; for example
  // (300, 5) gives 0x2C, 0x05, 0x41.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels[static_cast<std::size_t>(y) * width + x] =
          PackArgb(0, static_cast<std::uint32_t>(x) & 0xFF, static_cast<std::uint32_t>(y) & 0xFF,
                   0x40u | (static_cast<std::uint32_t>(x) >> 8) | (static_cast<std::uint32_t>(y) >> 8) << 1);
    }
  }
  return picture;
}

// Expects the picture enlarged by `scale`, its top-left at (left, top), and
// black everywhere else.
void ExpectShownAt(const std::vector<std::uint32_t>& screen, int screenWidth, int screenHeight,
                   const Picture& picture, int scale, int left, int top) {
  // Every mismatch is counted but only the first five are reported, so a wholly wrong screen does
  // not flood the log.
  int wrong = 0;
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) {
      const int px = x - left;
      const int py = y - top;
      std::uint32_t expected = 0;
      // Inside the enlarged rectangle each screen pixel maps back by integer division: with scale
      // 3, offset px 7 reads picture column 2.
      if (px >= 0 && py >= 0 && px < picture.width * scale && py < picture.height * scale) {
        expected = picture.pixels[static_cast<std::size_t>(py / scale) * picture.width + px / scale] & 0xFFFFFFu;
      }
      const std::uint32_t actual = screen[static_cast<std::size_t>(y) * screenWidth + x];
      if (actual != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << actual << ", expected "
                      << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SdlDisplayTest, WindowShowsThePictureOneToOneAtThirtyTwoThirtyTwo) {
  // With the third field 0 the window must be exactly the picture's size, at (32, 32), and neither
  // resizable, full-screen nor borderless.
  OpenSdlDisplay(display_, DisplayRequest{320, 240, 0, 60});
  ASSERT_NE(display_.renderer, nullptr) << SDL_GetError();

  int w = 0;
  int h = 0;
  SDL_GetWindowSize(display_.window, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(display_.window, &x, &y);
  EXPECT_EQ(x, 32);
  EXPECT_EQ(y, 32);
  const Uint32 flags = SDL_GetWindowFlags(display_.window);
  EXPECT_EQ(flags & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS), 0u);
  EXPECT_STREQ(SDL_GetWindowTitle(display_.window), "ZENTHOPULAS");

  const Picture picture = Pattern(320, 240);
  ShowOnSdlDisplay(display_, picture, false);
  int sw = 0;
  int sh = 0;
  const std::vector<std::uint32_t> screen = ReadScreen(sw, sh);
  ASSERT_EQ(sw, 320);
  ASSERT_EQ(sh, 240);
  ExpectShownAt(screen, sw, sh, picture, 1, 0, 0);
}

TEST_F(SdlDisplayTest, FullScreenEnlargesByTheLargestWholeFactorCentred) {
  OpenSdlDisplay(display_, DisplayRequest{320, 240, 16, 60});
  ASSERT_NE(display_.renderer, nullptr) << SDL_GetError();
  EXPECT_NE(SDL_GetWindowFlags(display_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

  const Picture picture = Pattern(320, 240);
  ShowOnSdlDisplay(display_, picture, false);
  int sw = 0;
  int sh = 0;
  const std::vector<std::uint32_t> screen = ReadScreen(sw, sh);
  ASSERT_EQ(sw, desktop_.w);
  ASSERT_EQ(sh, desktop_.h);
  // The largest whole factor that fits both ways: on a 1920 x 1080 desktop min(6, 4) is 4, so the
  // 1280 x 960 picture sits at (320, 60).
  const int scale = std::min(sw / 320, sh / 240);
  // At scale 1 this test could not tell a scaled picture from an unscaled one.
  ASSERT_GE(scale, 2) << "the off-screen desktop is too small to tell scaling apart";
  ExpectShownAt(screen, sw, sh, picture, scale, (sw - 320 * scale) / 2, (sh - 240 * scale) / 2);
}

TEST_F(SdlDisplayTest, PictureOfAnotherSizeGetsItsOwnTexture) {
  OpenSdlDisplay(display_, DisplayRequest{320, 240, 16, 60});
  ASSERT_NE(display_.renderer, nullptr) << SDL_GetError();
  ShowOnSdlDisplay(display_, Pattern(320, 240), false);

  const Picture small = Pattern(200, 100);
  ShowOnSdlDisplay(display_, small, false);
  // The texture follows the new picture's size, and the smaller picture is centred with its own,
  // larger factor.
  EXPECT_EQ(display_.textureWidth, 200);
  EXPECT_EQ(display_.textureHeight, 100);
  int sw = 0;
  int sh = 0;
  const std::vector<std::uint32_t> screen = ReadScreen(sw, sh);
  const int scale = std::min(sw / 200, sh / 100);
  ExpectShownAt(screen, sw, sh, small, scale, (sw - 200 * scale) / 2, (sh - 100 * scale) / 2);
}

TEST_F(SdlDisplayTest, ShowsAgainAfterTheTextureWasLost) {
  OpenSdlDisplay(display_, DisplayRequest{320, 240, 0, 60});
  ASSERT_NE(display_.renderer, nullptr) << SDL_GetError();
  ShowOnSdlDisplay(display_, Pattern(320, 240), false);
  // With the texture gone the next show has to make a new one; the changed first pixel proves the
  // new picture's pixels reached it.
  DropSdlTexture(display_);
  EXPECT_EQ(display_.texture, nullptr);

  Picture picture = Pattern(320, 240);
  picture.pixels[0] = PackArgb(255, 1, 2, 3);
  ShowOnSdlDisplay(display_, picture, false);
  int sw = 0;
  int sh = 0;
  const std::vector<std::uint32_t> screen = ReadScreen(sw, sh);
  ExpectShownAt(screen, sw, sh, picture, 1, 0, 0);
}

TEST_F(SdlDisplayTest, ReopeningAndClosingLeaveNothingOpen) {
  OpenSdlDisplay(display_, DisplayRequest{320, 240, 0, 60});
  const Uint32 windowed = SDL_GetWindowID(display_.window);
  // Opening again replaces the window: the first window's ID no longer resolves to a window.
  OpenSdlDisplay(display_, DisplayRequest{320, 240, 16, 60});
  const Uint32 fullScreen = SDL_GetWindowID(display_.window);
  EXPECT_NE(fullScreen, 0u);
  EXPECT_EQ(SDL_GetWindowFromID(windowed), nullptr);
  // Closing destroys the full-screen window too and leaves the renderer null.
  CloseSdlDisplay(display_);
  EXPECT_EQ(SDL_GetWindowFromID(fullScreen), nullptr);
  EXPECT_EQ(display_.renderer, nullptr);
  // Showing and closing without a display do nothing.
  ShowOnSdlDisplay(display_, Pattern(320, 240), true);
  CloseSdlDisplay(display_);
}

}  // namespace
}  // namespace zo
