// test_window_icon.cpp -- the window's icon is the desktop icon the install puts in hicolor
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window_icon.h"

TEST(WindowIcon, TheInstalledIconComesFirstThenTheBuildTreesThenADrawnOne)
{
    // The search order for an executable in /opt/wirlo/bin starts with the installed hicolor 64x64
    // icon. It is checked only by its prefix and suffix, since the test fixes nothing between
    // them. The build tree's data/icons copy comes second.
    std::vector<std::string> paths = platform_window_icon_paths("/opt/wirlo/bin");
    ASSERT_EQ(paths.size(), 2u);
    const std::string installed = "/share/icons/hicolor/64x64/apps/wirlo.png";
    EXPECT_EQ(paths[0].rfind("/opt/wirlo/bin/", 0), 0u) << paths[0];
    EXPECT_EQ(paths[0].substr(paths[0].size() - installed.size()), installed) << paths[0];
    EXPECT_EQ(paths[1], "/opt/wirlo/bin/data/icons/64x64/wirlo.png");

    // Nowhere to be found: the drawn one, never none.
    WindowIcon drawn = platform_window_icon_for("/nonexistent");
    EXPECT_EQ(drawn.width, 32);
    EXPECT_EQ(drawn.argb.size(), 32u * 32u);
}

TEST(WindowIcon, TheBuildTreesIconIsReadPixelForPixel)
{
    const std::string file = std::string(WIRLO_BINARY_DIR) + "/data/icons/64x64/wirlo.png";
    // The icon is made by a separate build target, so the test is skipped rather than failed when
    // the file is absent.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "build the wirlo-icons target first";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    // libpng is asked for 8-bit RGBA, four bytes per pixel in the order R, G, B, A.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));

    WindowIcon icon = platform_window_icon_for(WIRLO_BINARY_DIR);
    ASSERT_EQ(icon.width, 64);
    ASSERT_EQ(icon.height, 64);
    int differing = 0;
    // Each RGBA pixel is repacked as 0xAARRGGBB: R 0x10, G 0x20, B 0x30, A 0xFF gives 0xFF102030.
    // Every pixel that differs is counted.
    for (std::size_t i = 0; i < icon.argb.size(); ++i) {
        const std::uint8_t* p = rgba.data() + i * 4;
        std::uint32_t expected = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                                 static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        differing += icon.argb[i] != expected;
    }
    EXPECT_EQ(differing, 0);
}
