// image.cpp -- BMP decoding (the one 24-bit layout) and empty pictures
#include "images/image.h"

#include <cstring>
#include <vector>

#include "base/log.h"
#include "base/memory.h"
#include "images/jpeg.h"
#include "vdisk/disk.h"

namespace {

constexpr long kBmpDataOffset = 54;

std::int32_t le32(const std::uint8_t* p)
{
    // The four bytes are read little-endian and taken as signed, so a top-down BMP shows up as a
    // negative height.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

int read_exact(DiskStream* s, void* buffer, int size)
{
    // 1 only when all size bytes arrive; a short read counts as failure.
    return ds_read(buffer, 1, size, s) == size;
}

Image* new_image(int width, int height)
{
    // The size is checked before the byte count width * height * 4 is formed, so that product is
    // only computed for sizes the limits accept.
    if (!image_size_allowed(width, height)) return nullptr;
    auto* image = static_cast<Image*>(mem_alloc(sizeof(Image)));
    if (!image) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    image->pixels = static_cast<std::uint32_t*>(mem_alloc(bytes));
    if (!image->pixels) {
        mem_free(image);
        return nullptr;
    }
    mem_populate(image->pixels, bytes);
    image->width = width;
    image->height = height;
    return image;
}

ImageLoad decode_bmp(DiskStream* s)
{
    std::uint8_t header[54];
    // Only the two magic bytes are read first, so a file that is not a BMP is reported as
    // NotAPicture rather than Truncated.
    if (!read_exact(s, header, 2) || header[0] != 'B' || header[1] != 'M')
        return image_failed(ImageFailure::NotAPicture, "not a BMP");
    if (!read_exact(s, header + 2, 52)) return image_failed(ImageFailure::Truncated, "its header is cut short");
    if (le32(header + 10) != kBmpDataOffset)
        return image_failed(ImageFailure::Unsupported, "pixel data at offset " + std::to_string(le32(header + 10)) +
                                                           ", not 54 (a colour table or a longer header)");
    std::int32_t width = le32(header + 18);
    std::int32_t height = le32(header + 22);
    // The dword at byte 26 holds the planes in its low half and the bit count in its high half
    // (bytes 28-29).
    std::int32_t bitCount = (le32(header + 26) >> 16) & 0xFFFF;
    std::int32_t compression = le32(header + 30);
    std::int32_t dataSize = le32(header + 34);
    // Only the one layout the magazine uses: other depths also sit at offset 54 and would
    // be read as garbage.
    if (bitCount != 24)
        return image_failed(ImageFailure::Unsupported, std::to_string(bitCount) + " bits per pixel, not 24");
    if (compression != 0) return image_failed(ImageFailure::Unsupported, "compressed");
    if (height < 0) return image_failed(ImageFailure::Unsupported, "rows stored top-down");
    if (!image_size_allowed(width, height)) return image_size_refused(width, height);
    // A file cut off within its last row keeps black there; one that does not even reach its
    // last row declares rows it does not have (a 54-byte header would cost gigabytes).
    ds_seek(s, 0, 2);
    const long end = ds_tell(s);
    // This is the file offset of the last stored row plus one byte, with padding not counted:
    // width 10, height 4 gives 54 + 3 * 30 + 1 = 145, so a 144-byte file is refused.
    const std::int64_t reach = kBmpDataOffset + (static_cast<std::int64_t>(height) - 1) * 3 * width + 1;
    if (end < 0 || end < reach) return image_failed(ImageFailure::Truncated, "its data ends before its last row");
    Image* image = new_image(width, height);
    if (!image) return image_failed(ImageFailure::NoMemory, "not enough memory");
    ImageLoad load;
    load.image = image;
    load.width = width;
    load.height = height;
    // The seek to the end moved the stream, so it goes back to the pixel data before the rows are
    // read.
    ds_seek(s, kBmpDataOffset, 0);

    // Padding from the stated data size; 0 or too small a size skips none.
    std::int64_t padding = static_cast<std::int64_t>(dataSize) / height - 3ll * width;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (std::int32_t r = 0; r < height; ++r) {
        int got = ds_read(row.data(), 1, static_cast<int>(row.size()), s);
        if (got <= 0) break;
        // File row r fills picture row height - 1 - r, which turns the bottom-up file into
        // top-down pixels.
        std::uint32_t* out = image->pixels + static_cast<std::size_t>(height - 1 - r) * width;
        // Only whole pixels are stored; a trailing byte or two of a short row is ignored.
        for (int x = 0; x < got / 3; ++x)
            out[x] = row[x * 3] | (static_cast<std::uint32_t>(row[x * 3 + 1]) << 8) |
                     (static_cast<std::uint32_t>(row[x * 3 + 2]) << 16);
        // A short row stops reading, but the picture is still returned with the rows it has.
        if (got < static_cast<int>(row.size())) break;
        if (padding > 0) ds_seek(s, static_cast<long>(padding), 1);
    }
    return load;
}

}  // namespace

int image_size_allowed(std::int64_t width, std::int64_t height)
{
    // A zero or negative side, a side above kImageMaxSide, or more than kImageMaxPixels in total
    // is refused.
    if (width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide) return 0;
    return width * height <= kImageMaxPixels ? 1 : 0;
}

ImageLoad image_failed(ImageFailure failure, std::string reason)
{
    ImageLoad load;
    load.failure = failure;
    load.reason = std::move(reason);
    return load;
}

ImageLoad image_size_refused(std::int64_t width, std::int64_t height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // A positive size that fails the limits is TooLarge; any other size is NotAPicture. Both keep
    // the size that was asked for.
    ImageLoad load = width > 0 && height > 0 ? image_failed(ImageFailure::TooLarge, "too large (" + size + ")")
                                             : image_failed(ImageFailure::NotAPicture, "no pixels (" + size + ")");
    load.width = width;
    load.height = height;
    return load;
}

ImageLoad load_image_checked(const char* name)
{
    // The log line is left open here. A successful BMP load ends it with its size; load_image ends
    // it after a failure.
    log_write("[%s] loading bitmap '%s' ", log_time_stamp(), name ? name : "");
    if (!name) return image_failed(ImageFailure::Missing, kImageMissing);
    // Any name with ".jpg" anywhere in it goes to the JPEG decoder, not only a name that ends with
    // it.
    if (std::strstr(name, ".jpg")) return load_jpeg_checked(name);
    DiskStream* s = ds_open_streamed(name);
    if (!s) return image_failed(ImageFailure::Missing, kImageMissing);
    ImageLoad load = decode_bmp(s);
    ds_close(s);
    if (load.image) log_write("%dx%d\n", load.image->width, load.image->height);
    return load;
}

Image* load_image(const char* name)
{
    Image* image = load_image_checked(name).image;
    if (!image) log_end_line();
    return image;
}

// The name is not used; the picture comes from the same allocation as the decoded ones.
Image* make_empty_image(const char*, int width, int height)
{
    return new_image(width, height);
}

void image_free(Image* image)
{
    if (!image) return;
    // The pixels are freed before the Image that points to them.
    mem_free(image->pixels);
    mem_free(image);
}
