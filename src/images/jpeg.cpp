// jpeg.cpp -- JPEG decoding through libjpeg-turbo with a DiskStream source and a jumping error exit
#include "images/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs: the message codes.
#include <jerror.h>

#include "base/log.h"
#include "base/memory.h"
// Each way with image.cpp: the decoder fills the Image record, and image_load hands it the
// names ending in ".jpg".
#include "images/image.h"
#include "vdisk/disk.h"

namespace {

constexpr int kSourceBufferSize = 4096;
// The pixels grow with the rows decoded, from this many bytes and doubling: a header may claim
// far more rows than its data holds, and the data running out ends the decode.
constexpr std::size_t kFirstPixelBytes = 1 << 20;
// libjpeg's own working memory: a progressive picture keeps all its coefficients, two bytes
// per sample, so this still holds 8192 x 8192 at the usual 4:2:0 sampling.
constexpr long kJpegMemoryLimit = 256L * 1024 * 1024;

// libjpeg's source-manager fields first, so that the library's pointer is also ours.
struct DiskStreamSource {
    jpeg_source_mgr pub;
    DiskStream* stream;
    JOCTET* buffer;
    int ended;  // 1 once the stream gave no more bytes: only end markers follow
};

// The error manager: a decoding error jumps back to load_jpeg instead of ending the process.
struct JumpingError {
    jpeg_error_mgr pub;
    std::jmp_buf back;
    int dataEnded;  // 1 once libjpeg found the data ending before the rows it describes
    int jumped;     // 1 once libjpeg gave up: message says why
    char message[JMSG_LENGTH_MAX];
};

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<DiskStreamSource*>(cinfo->src);
    int n = src->ended ? 0 : ds_read(src->buffer, 1, kSourceBufferSize, src->stream);
    if (n <= 0) {
        src->ended = 1;
        // An early end reads as an end-of-image marker: the decoder finishes what it has.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<std::size_t>(n);
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long n)
{
    if (n <= 0) return;
    auto* src = reinterpret_cast<DiskStreamSource*>(cinfo->src);
    while (n > static_cast<long>(src->pub.bytes_in_buffer)) {
        n -= static_cast<long>(src->pub.bytes_in_buffer);
        fill_input_buffer(cinfo);
        // A length that reaches past the data lands on the end marker: skipping it two bytes at
        // a time would take a marker's 64 KB in 32,000 turns.
        if (src->ended) return;
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= static_cast<std::size_t>(n);
}

void term_source(j_decompress_ptr) {}

void attach_disk_stream(j_decompress_ptr cinfo, DiskStream* stream)
{
    if (!cinfo->src) {
        auto* src = static_cast<DiskStreamSource*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(DiskStreamSource)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
        cinfo->src = &src->pub;
    }
    auto* src = reinterpret_cast<DiskStreamSource*>(cinfo->src);
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->stream = stream;
    src->ended = 0;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}

[[noreturn]] void error_exit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<JumpingError*>(cinfo->err);
    error->jumped = 1;
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->back, 1);
}

void output_message(j_common_ptr) {}

// Warnings stay silent. The one that says the compressed data ran out before the rows it
// describes marks the picture as damaged: a header claiming thousands of rows over a few
// kilobytes would otherwise be decoded into seconds of invented grey.
void emit_message(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<JumpingError*>(cinfo->err)->dataEnded = 1;
}

// Everything a failed decode must give back, kept outside the frame that longjmp unwinds,
// and why it failed where decode itself refused the picture.
struct Decode {
    jpeg_decompress_struct cinfo;
    JumpingError error;
    DiskStream* stream;
    std::uint32_t* pixels;  // rowsHeld rows of the picture's width
    std::size_t rowsHeld;
    JSAMPLE* row;
    ImageFailure failure;
    std::int64_t width;  // as the frame header claims
    std::int64_t height;
};

void release(Decode* d)
{
    jpeg_destroy_decompress(&d->cinfo);
    ds_close(d->stream);
    mem_free(d->row);
    mem_free(d->pixels);
}

// Room for at least rows rows of width pixels: twice as many as held (or the first bytes'
// worth), at most height; the rows decoded so far are kept. 0 when memory runs out.
int hold_rows(Decode* d, std::size_t rows, std::size_t width, std::size_t height)
{
    if (rows <= d->rowsHeld) return 1;
    std::size_t want = std::max({rows, d->rowsHeld * 2, kFirstPixelBytes / (width * 4)});
    want = std::min(want, height);
    const std::size_t bytes = want * width * 4;
    auto* grown = static_cast<std::uint32_t*>(mem_alloc(bytes));
    if (!grown) return 0;
    // Written whole from here on: its pages are made present at once.
    mem_populate(grown, bytes);
    if (d->pixels) std::memcpy(grown, d->pixels, d->rowsHeld * width * 4);
    mem_free(d->pixels);
    d->pixels = grown;
    d->rowsHeld = want;
    return 1;
}

// Runs libjpeg; 1 with every row in d->pixels, 0 after an error or a refused picture.
int decode(Decode* d)
{
    if (setjmp(d->error.back)) return 0;
    jpeg_create_decompress(&d->cinfo);
    d->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    attach_disk_stream(&d->cinfo, d->stream);
    jpeg_read_header(&d->cinfo, TRUE);
    d->width = d->cinfo.image_width;
    d->height = d->cinfo.image_height;
    // The frame header alone can claim 65500 x 65500: refuse before libjpeg allocates for it.
    if (!image_size_allowed(d->width, d->height)) {
        d->failure = ImageFailure::TooLarge;
        return 0;
    }
    // Four-component pictures have no RGB reading; grey ones are widened by libjpeg.
    if (d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK) {
        d->failure = ImageFailure::Unsupported;
        return 0;
    }
    if (d->cinfo.jpeg_color_space == JCS_GRAYSCALE) d->cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d->cinfo);
    // A progressive picture was read whole just now and keeps what its scans give, as libjpeg
    // makes it; only rows decoded from here on can run out of data.
    d->error.dataEnded = 0;
    int width = static_cast<int>(d->cinfo.output_width), height = static_cast<int>(d->cinfo.output_height);
    if (d->cinfo.output_components != 3) {
        d->failure = ImageFailure::Unsupported;
        return 0;
    }
    d->row = static_cast<JSAMPLE*>(mem_alloc(static_cast<std::size_t>(width) * 3));
    if (!d->row) {
        d->failure = ImageFailure::NoMemory;
        return 0;
    }
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        const std::size_t y = d->cinfo.output_scanline;
        if (!hold_rows(d, y + 1, static_cast<std::size_t>(width), static_cast<std::size_t>(height))) {
            d->failure = ImageFailure::NoMemory;
            return 0;
        }
        std::uint32_t* out = d->pixels + y * static_cast<std::size_t>(width);
        JSAMPROW rows[1] = {d->row};
        // Rows decoded from a single scan stop where its data ends.
        if (jpeg_read_scanlines(&d->cinfo, rows, 1) != 1 || d->error.dataEnded) {
            d->failure = ImageFailure::Truncated;
            return 0;
        }
        // Red, green, blue samples become bytes 2, 1, 0: the BMP pixel's byte order.
        for (int x = 0; x < width; ++x)
            out[x] = (static_cast<std::uint32_t>(d->row[x * 3]) << 16) |
                     (static_cast<std::uint32_t>(d->row[x * 3 + 1]) << 8) | d->row[x * 3 + 2];
    }
    jpeg_finish_decompress(&d->cinfo);
    return 1;
}

// Why decode gave up, in the words of the log.
ImageLoad decode_failure(const Decode& d)
{
    if (d.error.jumped) {
        const int code = d.error.pub.msg_code;
        if (code == JERR_NO_SOI) return image_failed(ImageFailure::NotAPicture, "not a JPEG");
        if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
            return image_failed(ImageFailure::NoMemory, "more than libjpeg's memory limit");
        return image_failed(ImageFailure::Damaged, std::string("damaged (libjpeg: ") + d.error.message + ")");
    }
    switch (d.failure) {
    case ImageFailure::TooLarge:
        return image_size_refused(d.width, d.height);
    case ImageFailure::Unsupported:
        return image_failed(ImageFailure::Unsupported, "CMYK colours, not RGB");
    case ImageFailure::Truncated:
        return image_failed(ImageFailure::Truncated, "its data ends before its last row");
    default:
        return image_failed(ImageFailure::NoMemory, "not enough memory");
    }
}

}  // namespace

ImageLoad load_jpeg_checked(const char* name)
{
    if (!name) return image_failed(ImageFailure::Missing, kImageMissing);
    DiskStream* stream = ds_open_streamed(name);
    if (!stream) return image_failed(ImageFailure::Missing, kImageMissing);
    auto* d = static_cast<Decode*>(mem_alloc(sizeof(Decode)));
    if (!d) {
        ds_close(stream);
        return image_failed(ImageFailure::NoMemory, "not enough memory");
    }
    d->stream = stream;
    d->cinfo.err = jpeg_std_error(&d->error.pub);
    d->error.pub.error_exit = error_exit;
    d->error.pub.output_message = output_message;
    d->error.pub.emit_message = emit_message;
    d->error.jumped = 0;
    d->failure = ImageFailure::None;

    ImageLoad load;
    auto* image = static_cast<Image*>(mem_alloc(sizeof(Image)));
    if (image && decode(d)) {
        image->width = static_cast<std::int32_t>(d->cinfo.output_width);
        image->height = static_cast<std::int32_t>(d->cinfo.output_height);
        image->pixels = d->pixels;
        d->pixels = nullptr;
        load.image = image;
        load.width = image->width;
        load.height = image->height;
    } else {
        mem_free(image);
        load = image ? decode_failure(*d) : image_failed(ImageFailure::NoMemory, "not enough memory");
    }
    release(d);
    mem_free(d);
    if (load.image) log_write("%dx%d\n", load.image->width, load.image->height);
    return load;
}

Image* load_jpeg(const char* name)
{
    return load_jpeg_checked(name).image;
}
