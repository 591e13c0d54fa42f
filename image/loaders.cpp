/*
 * Wraps libpng, libjpeg and giflib as decoder-chain loaders that read from a memory buffer. Each
 * loader first checks a signature, then sets g_imageError to 2 for data it refuses, 1 when a
 * Surface cannot be made, and 0 on success. PNG and JPEG errors raised inside the libraries return
 * through longjmp to a setjmp in the loader, which frees what had been made. GIF failures come
 * back as return codes and end in FailGif. PNG gives a 32-bit Surface and JPEG a 24-bit one; GIF
 * decodes every image into a screen-sized indexed frame, giving one 8-bit Surface or, for several
 * frames, a layered container.
 */
#include "image/loaders.h"

#include <gif_lib.h>
#include <png.h>
#include <setjmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/platform.h"

// ---------------------------------------------------------------------------
// PNG

namespace {

// Read position in a caller's buffer, shared by the PNG and GIF read callbacks. pos never exceeds
// size.
struct MemoryCursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// libpng calls this on a fatal error. png_longjmp goes to the setjmp in LoadPng and does not
// return.
void PngError(png_structp png, png_const_charp message) {
  DebugTrace("png: %s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

}  // namespace

void PngReadCallback(png_structp png, png_bytep out, png_size_t n) {
  MemoryCursor* src = static_cast<MemoryCursor*>(png_get_io_ptr(png));
  // Written as n > size - pos so the test cannot wrap. png_error does not return, so the memcpy
  // never reads past the end.
  if (n > src->size - src->pos) png_error(png, "read past the end of the data");
  memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

Surface* LoadPng(const uint8_t* data, size_t size) {
  // Only bytes 1-3 are compared here.
  if (!data || size < 8 || memcmp(data + 1, "PNG", 3) != 0) {
    g_imageError = 2;
    return nullptr;
  }
  // The library's own version string: creating the reader for another
  // version fails. Its errors come back here through longjmp, so a damaged
  // file is refused instead of ending the process.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) {
    g_imageError = 2;
    return nullptr;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    g_imageError = 2;
    return nullptr;
  }
  MemoryCursor src{data, size, 0};
  // volatile so that the values set after setjmp are the ones seen when an error jumps back. Both
  // start null for the handler.
  Surface* volatile surface = nullptr;
  png_bytep* volatile rows = nullptr;
  // A nonzero return means a libpng error, including the png_error call below, jumped back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    FreeSurface(surface);
    free(rows);
    g_imageError = 2;
    return nullptr;
  }
  png_set_read_fn(png, &src, PngReadCallback);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  // The transforms below make every colour type come out as four bytes per pixel in blue, green,
  // red, alpha order. tRNS becomes alpha, palette and grey become RGB, 16-bit samples drop to 8
  // bits, and a file with no alpha gets a filler of 255 after the colour.
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (hasTrns) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  // Lets png_read_image run every interlace pass, so the rows end up complete.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Confirms the transforms gave exactly four bytes per pixel, and keeps width and height castable
  // to int32.
  if (png_get_rowbytes(png, info) != size_t(width) * 4 || width > INT32_MAX || height > INT32_MAX)
    png_error(png, "unexpected row layout");
  surface = CreateSurface(Bgra32, int32_t(width), int32_t(height));
  // This failure is not raised through libpng, so the reader is destroyed here by hand.
  if (!surface) {
    png_destroy_read_struct(&png, &info, nullptr);
    g_imageError = 1;
    return nullptr;
  }
  // A height of 0 still asks for one pointer so that malloc gets a nonzero size.
  rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * (height ? height : 1)));
  if (!rows) {
    png_destroy_read_struct(&png, &info, nullptr);
    FreeSurface(surface);
    g_imageError = 1;
    return nullptr;
  }
  // Row pointers run top-down into the Surface, width x 4 bytes apart, so the library writes the
  // pixels in place.
  for (png_uint_32 y = 0; y < height; y++) rows[y] = surface->pixels + size_t(y) * width * 4;
  png_read_image(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  free(rows);
  g_imageError = 0;
  return surface;
}

// ---------------------------------------------------------------------------
// JPEG

namespace {

// pub comes first so that cinfo->err, which points at pub, can be cast back to the whole struct in
// JpegErrorExit to reach jump.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// The library's default ends the process; come back here instead.
void JpegErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  DebugTrace("jpeg: %s", text);
  // Jumps to the setjmp in LoadJpeg and does not return.
  longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

void JpegNoOp(j_decompress_ptr) {}

// The two bytes handed out once the data is used up: a 0xFF marker byte followed by the
// end-of-image code.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

}  // namespace

// Data that run out read as if they ended with the end-of-image code.
boolean JpegFillInputBuffer(j_decompress_ptr cinfo) {
  // Returning TRUE with the same two bytes each time means a decoder that asks past the end keeps
  // finding an end-of-image marker.
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  // A skip past the end of the buffer would move the pointer outside the
  // data: skip what is there and read on as at the end of the data.
  while (size_t(n) > cinfo->src->bytes_in_buffer) {
    n -= long(cinfo->src->bytes_in_buffer);
    JpegFillInputBuffer(cinfo);
  }
  cinfo->src->next_input_byte += n;
  cinfo->src->bytes_in_buffer -= size_t(n);
}

void JpegMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size) {
  // Allocated from the decompressor's permanent pool, so it lasts until jpeg_destroy_decompress
  // and a second call reuses it.
  if (!cinfo->src)
    cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
  jpeg_source_mgr* src = cinfo->src;
  src->init_source = JpegNoOp;
  src->fill_input_buffer = JpegFillInputBuffer;
  src->skip_input_data = JpegSkipInputData;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = JpegNoOp;
  // The library reads the caller's buffer in place.
  src->next_input_byte = data;
  src->bytes_in_buffer = size;
}

Surface* LoadJpeg(const uint8_t* data, size_t size) {
  // The start-of-image bytes must come first and the end-of-image bytes last, so data with
  // anything after the end marker is refused.
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[size - 2] != 0xFF ||
      data[size - 1] != 0xD9) {
    g_imageError = 2;
    return nullptr;
  }
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegOutputMessage;
  Surface* volatile surface = nullptr;
  // Never changed, so every library error ends with g_imageError 2.
  volatile int32_t error = 2;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    FreeSurface(surface);
    g_imageError = error;
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  JpegMemorySource(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  // CMYK files would need an ink model to show; they are refused. Grey and
  // colour files are asked for RGB, so every row is width x 3 bytes.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    g_imageError = 2;
    return nullptr;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  // Three output components confirm that the RGB request took effect. The int32 limits guard the
  // casts below.
  if (cinfo.output_components != 3 || cinfo.output_width > INT32_MAX ||
      cinfo.output_height > INT32_MAX) {
    jpeg_destroy_decompress(&cinfo);
    g_imageError = 2;
    return nullptr;
  }
  surface = CreateSurface(Bgr24, int32_t(cinfo.output_width), int32_t(cinfo.output_height));
  if (!surface) {
    jpeg_destroy_decompress(&cinfo);
    g_imageError = 1;
    return nullptr;
  }
  const size_t pitch = size_t(cinfo.output_width) * 3;
  // output_scanline advances with each row read, so each row pointer follows it down the Surface.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = surface->pixels + size_t(cinfo.output_scanline) * pitch;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // The library gives red, green, blue; swapping the first and third byte of each pixel gives the
  // blue-green-red order of a Bgr24 Surface.
  uint8_t* p = surface->pixels;
  for (size_t i = 0; i < size_t(cinfo.output_width) * cinfo.output_height; i++, p += 3)
    std::swap(p[0], p[2]);
  g_imageError = 0;
  return surface;
}

// ---------------------------------------------------------------------------
// GIF

namespace {

// giflib's input callback copies at most what is left and returns the count, so data that ends
// early shows up as a short read. A negative request copies nothing.
int GifReadCallback(GifFileType* gif, GifByteType* out, int n) {
  MemoryCursor* src = static_cast<MemoryCursor*>(gif->UserData);
  size_t count = std::min(size_t(n < 0 ? 0 : n), src->size - src->pos);
  memcpy(out, src->data + src->pos, count);
  src->pos += count;
  return int(count);
}

// Exit for every GIF failure: traces the error, closes the decoder when one is open, frees the
// frames counted so far, and returns 0 for GifDecodeFrames to hand back.
int FailGif(GifFileType* gif, int errorCode, GifFrame* frames, int count) {
  const char* text = GifErrorString(errorCode);
  DebugTrace("gif: %s", text ? text : "unknown error");
  DebugTrace("ImageData Close Error");
  if (gif) {
    int ignored;
    DGifCloseFile(gif, &ignored);
  }
  FreeGifFrames(frames, count);
  return 0;
}

// Pass over an image's pixel data without decoding it.
bool SkipGifImage(GifFileType* gif) {
  int codeSize;
  GifByteType* block = nullptr;
  // Code blocks are read one after another until giflib hands back a null block.
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// Read one image's rows into frame at its offsets, interlaced or not. The
// part of the image that lies past the logical screen is read and dropped,
// as other decoders cut such images; an image of no width or height has
// nothing to place, and its data is passed over.
bool ReadGifImage(GifFileType* gif, GifFrame* frame) {
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0) return SkipGifImage(gif);
  // The columns of the image that fall inside the screen, from 0 to d.Width. On a 100-wide screen,
  // Left 90 with Width 20 gives 10, and Left 120 gives 0.
  const int visibleW = std::clamp(frame->width - d.Left, 0, d.Width);
  const int visibleH = std::clamp(frame->height - d.Top, 0, d.Height);
  // A full image row, because DGifGetLine always delivers d.Width bytes.
  uint8_t* row = static_cast<uint8_t*>(malloc(size_t(d.Width)));
  if (!row) {
    gif->Error = D_GIF_ERR_NOT_ENOUGH_MEM;
    return false;
  }
  // Interlaced rows arrive in four passes: rows 0, 8, 16 and so on, then 4, 12, then 2, 6, 10,
  // then every odd row. y gives each row its true place.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  auto readRow = [&](int y) {
    if (DGifGetLine(gif, row, d.Width) == GIF_ERROR) return false;
    // Rows below visibleH are still read, which keeps the decoder in step, and then dropped.
    if (y < visibleH && visibleW > 0)
      memcpy(frame->pixels + (size_t(d.Top) + size_t(y)) * size_t(frame->width) + size_t(d.Left),
             row, size_t(visibleW));
    return true;
  };
  bool ok = true;
  if (d.Interlace) {
    for (int pass = 0; ok && pass < 4; pass++)
      for (int y = kStart[pass]; ok && y < d.Height; y += kStep[pass]) ok = readRow(y);
  } else {
    for (int y = 0; ok && y < d.Height; y++) ok = readRow(y);
  }
  free(row);
  return ok;
}

}  // namespace

void FreeGifFrames(GifFrame* frames, int count) {
  if (!frames) return;
  for (int i = 0; i < count; i++) free(frames[i].pixels);
  free(frames);
}

int GifDecodeFrames(const uint8_t* data, size_t size, GifFrame** framesOut, int* countOut) {
  *framesOut = nullptr;
  *countOut = 0;
  MemoryCursor src{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifReadCallback, &error);
  if (!gif) return FailGif(nullptr, error, nullptr, 0);
  const size_t screen = size_t(gif->SWidth) * size_t(gif->SHeight);
  GifFrame* frames = nullptr;
  int count = 0;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return FailGif(gif, gif->Error, frames, count);
    if (type == TERMINATE_RECORD_TYPE) break;
    // Extension records are read through to the end and dropped, so no extension data reaches the
    // frames.
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
        return FailGif(gif, gif->Error, frames, count);
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
          return FailGif(gif, gif->Error, frames, count);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return FailGif(gif, gif->Error, frames, count);
    const GifImageDesc& d = gif->Image;
    // Frames grow one at a time. count rises only once the frame's pixels exist, so FailGif frees
    // exactly the pixel buffers that were made.
    GifFrame* grown = static_cast<GifFrame*>(realloc(frames, sizeof(GifFrame) * size_t(count + 1)));
    if (!grown) return FailGif(gif, D_GIF_ERR_NOT_ENOUGH_MEM, frames, count);
    frames = grown;
    GifFrame& f = frames[count];
    memset(&f, 0, sizeof f);
    // Zero-filled, so screen area the image does not cover holds index 0. A screen of no size
    // still gets one byte.
    f.pixels = static_cast<uint8_t*>(calloc(screen ? screen : 1, 1));
    if (!f.pixels) return FailGif(gif, D_GIF_ERR_NOT_ENOUGH_MEM, frames, count);
    count++;
    f.width = gif->SWidth;
    f.height = gif->SHeight;
    // The image's own colour map wins over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    const int mapCount = map && map->Colors ? std::clamp(map->ColorCount, 0, 256) : 0;
    // Writers often give a colour resolution below the size of their colour
    // map: every entry of the map the image uses counts, so its colours all
    // show. A map may also hold fewer entries than the resolution says: the
    // rest stay black.
    f.colourCount = std::max(1 << std::clamp(int(gif->SColorResolution), 1, 8), mapCount);
    // A colour resolution of 3 with a 32-entry map gives colourCount max(8, 32) = 32. Each entry
    // is stored as three bytes, blue first.
    for (int i = 0; i < mapCount; i++) {
      f.palette[i * 3 + 0] = map->Colors[i].Blue;
      f.palette[i * 3 + 1] = map->Colors[i].Green;
      f.palette[i * 3 + 2] = map->Colors[i].Red;
    }
    // On failure, count already includes this frame, so its pixels are freed too.
    if (!ReadGifImage(gif, &f)) return FailGif(gif, gif->Error, frames, count);
  }
  int closeError = 0;
  if (DGifCloseFile(gif, &closeError) == GIF_ERROR)
    return FailGif(nullptr, closeError, frames, count);
  // Data with no image record at all fails here.
  if (count == 0) return FailGif(nullptr, D_GIF_ERR_NO_IMAG_DSCR, frames, count);
  *framesOut = frames;
  *countOut = count;
  return 1;
}

// Entries up to colourCount (at most 256) get the three colour bytes and alpha 255; the rest stay
// zero, alpha included. The frame's pixels are screen-sized, width x height, matching the Surface.
Surface* GifFrameToSurface(const GifFrame* frame) {
  Surface* s = CreateSurface(Indexed8, frame->width, frame->height);
  if (!s) return nullptr;
  memset(s->block, 0, 1024);
  for (int i = 0; i < std::min(frame->colourCount, 256); i++) {
    memcpy(s->block + i * 4, frame->palette + i * 3, 3);
    s->block[i * 4 + 3] = 255;
  }
  memcpy(s->pixels, frame->pixels, size_t(frame->width) * size_t(frame->height));
  return s;
}

Surface* LoadGif(const uint8_t* data, size_t size) {
  // Only "GIF" is compared here.
  if (!data || size < 6 || memcmp(data, "GIF", 3) != 0) {
    g_imageError = 2;
    return nullptr;
  }
  GifFrame* frames;
  int count;
  if (!GifDecodeFrames(data, size, &frames, &count)) {
    g_imageError = 2;
    return nullptr;
  }
  Surface* result = nullptr;
  if (count == 1) {
    result = GifFrameToSurface(&frames[0]);
  } else {
    // Several frames form a one-level tree: a group root whose children are the frames in file
    // order, each centred on the screen, plus a composite that is a second copy of the first
    // frame. The container is returned through a Surface pointer, and its type word marks it as
    // layered.
    LayeredImage* li = static_cast<LayeredImage*>(calloc(1, sizeof(LayeredImage)));
    LayerNode* root = static_cast<LayerNode*>(calloc(1, sizeof(LayerNode)));
    LayerNode* children = static_cast<LayerNode*>(calloc(size_t(count), sizeof(LayerNode)));
    bool ok = li && root && children;
    if (ok) {
      li->type = KindLayeredImage;
      li->root = root;
      root->isGroup = 1;
      root->children = children;
      root->childCount = count;
      li->composite = GifFrameToSurface(&frames[0]);
      ok = li->composite != nullptr;
      for (int i = 0; ok && i < count; i++) {
        children[i].centreX = frames[i].width / 2;
        children[i].centreY = frames[i].height / 2;
        children[i].surface = GifFrameToSurface(&frames[i]);
        ok = children[i].surface != nullptr;
      }
      result = reinterpret_cast<Surface*>(li);
      // The partly built container goes to FreeSurface; the children not yet reached are still
      // null from calloc.
      if (!ok) {
        FreeSurface(result);
        result = nullptr;
      }
    } else {
      // Frees whichever of the three did allocate; free of null does nothing.
      free(li);
      free(root);
      free(children);
    }
  }
  // The frames are freed on every path, since the Surfaces hold their own copies of the pixels.
  FreeGifFrames(frames, count);
  if (!result) {
    // With decoding done, a missing result can only mean an allocation failed.
    g_imageError = 1;
    return nullptr;
  }
  g_imageError = 0;
  return result;
}
