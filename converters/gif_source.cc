#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <span>

#include "converters/sources.h"

namespace converters {

namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void Fail(int error) {
  // giflib leaves the code 0 when a stream of image data ends early.
  const char* text = error != 0 ? GifErrorString(error) : nullptr;
  throw picture::PictureError(std::string("Not a readable GIF file: ") +
                     (text != nullptr ? text : "damaged or truncated data") + ".");
}

void Check(GifFileType* gif, int result) {
  if (result == GIF_ERROR) Fail(gif->Error);
}

// Reads an extension; a graphic control extension sets (or, with its flag
// clear, removes: -1) the transparent index for the image that follows it.
void ReadExtension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  Check(gif, DGifGetExtension(gif, &code, &block));
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
    transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
  }
  while (block != nullptr) Check(gif, DGifGetExtensionNext(gif, &block));
}

// Reads the rows of the current image; interlaced rows arrive in four
// passes (every 8th row from 0, every 8th from 4, every 4th from 2, every
// 2nd from 1) and are put in display order.
void ReadRows(GifFileType* gif, picture::PngPicture& pic) {
  const std::uint32_t w = pic.width;
  auto row = [&](std::uint32_t y) { return pic.pixels.data() + std::size_t{y} * w; };
  if (gif->Image.Interlace) {
    constexpr std::uint32_t kStart[] = {0, 4, 2, 1};
    constexpr std::uint32_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (std::uint32_t y = kStart[pass]; y < pic.height; y += kStep[pass]) {
        Check(gif, DGifGetLine(gif, row(y), static_cast<int>(w)));
      }
    }
  } else {
    for (std::uint32_t y = 0; y < pic.height; ++y) {
      Check(gif, DGifGetLine(gif, row(y), static_cast<int>(w)));
    }
  }
}

// The most pixels of a GIF image: 64 Mi (8192 x 8192), far above any
// picture of a show. LZW data of under 1 MB can describe a quarter of a
// billion pixels, and giflib decodes them one at a time (seconds); this
// keeps a small file's conversion within a second.
constexpr std::int64_t kMaxGifPixels = std::int64_t{1} << 26;

// The most pixels LZW data of `bytes` bytes can give: every code takes at
// least 3 bits and stands for at most 4096 pixels (the table's size).
std::int64_t MostPixels(std::int64_t bytes) { return bytes * 8 / 3 * 4096; }

picture::PngPicture ReadImage(GifFileType* gif, int transparent, std::int64_t filesize) {
  Check(gif, DGifGetImageDesc(gif));
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0) throw picture::PictureError("Empty GIF image.");
  if (std::int64_t{desc.Width} * desc.Height > kMaxGifPixels) {
    throw picture::PictureError("Picture too large.");
  }
  // A size the file's data cannot fill is refused before it is allocated.
  if (std::int64_t{desc.Width} * desc.Height > MostPixels(filesize)) {
    throw picture::PictureError("Not a readable GIF file: the file is too short for a " +
                       std::to_string(desc.Width) + "x" + std::to_string(desc.Height) +
                       " image.");
  }
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr) throw picture::PictureError("The GIF has no colour table.");
  picture::PngPicture pic;
  pic.width = static_cast<std::uint32_t>(desc.Width);
  pic.height = static_cast<std::uint32_t>(desc.Height);
  for (int i = 0; i < map->ColorCount && i < 256; ++i) {
    const GifColorType& c = map->Colors[i];
    pic.palette.push_back({c.Red, c.Green, c.Blue});
  }
  if (transparent >= 0) pic.transparent = static_cast<std::uint8_t>(transparent);
  pic.pixels.resize(std::size_t{pic.width} * pic.height);
  ReadRows(gif, pic);
  return pic;
}

// The first image of an opened GIF whose file holds `filesize` bytes.
picture::PngPicture FirstImage(GifFileType* gif, std::int64_t filesize) {
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    Check(gif, DGifGetRecordType(gif, &type));
    switch (type) {
      case EXTENSION_RECORD_TYPE:
        ReadExtension(gif, transparent);
        break;
      case IMAGE_DESC_RECORD_TYPE:
        return ReadImage(gif, transparent, filesize);
      case TERMINATE_RECORD_TYPE:
        throw picture::PictureError("The GIF holds no image.");
      default:
        throw picture::PictureError("Not a readable GIF file: unknown record.");
    }
  }
}

// giflib's read function for a GIF held in memory.
int ReadMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* bytes = static_cast<std::span<const std::uint8_t>*>(gif->UserData);
  std::size_t take = std::min(bytes->size(), static_cast<std::size_t>(n > 0 ? n : 0));
  std::copy_n(bytes->begin(), take, out);
  *bytes = bytes->subspan(take);
  return static_cast<int>(take);
}

}  // namespace

picture::PngPicture PictureFromGif(const std::string& name) {
  int error = 0;
  GifHandle gif(DGifOpenFileName(name.c_str(), &error));
  if (!gif) Fail(error);
  struct stat st;
  const std::int64_t filesize = stat(name.c_str(), &st) == 0 ? st.st_size : 0;
  return FirstImage(gif.get(), filesize);
}

picture::PngPicture PictureFromGif(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> rest = bytes;
  int error = 0;
  GifHandle gif(DGifOpen(&rest, ReadMemory, &error));
  if (!gif) Fail(error);
  return FirstImage(gif.get(), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace converters
