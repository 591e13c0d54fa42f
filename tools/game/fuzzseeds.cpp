// The seeds are made with the project's writers, so the short fuzzing runs
// of CI start from inputs that reach deep: assembled scripts, packs, packed
// pictures, frame movies, meshes, picture containers and sound images.
#include "tools/game/fuzzseeds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "image/bmp.h"
#include "image/surface.h"
#include "platform/file.h"
#include "screen/frame_movie.h"
#include "screen/mesh.h"
#include "script/opcodes.h"
#include "tools/framemoviewriter.h"
#include "tools/game/mkdemo.h"
#include "tools/game/mutants.h"
#include "tools/game/vasm.h"
#include "tools/lzpack.h"
#include "tools/meshwriter.h"
#include "tools/packwriter.h"
#include "tools/picenc.h"
#include "tools/picwriters.h"
#include "tools/smfwriter.h"
#include "tools/soundwriters.h"
#include "tools/updatewriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Seeds {
  std::string root;
  bool ok = true;
  void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    std::string dir = root + "/" + target;
    if (!DirectoryExists(dir.c_str()) && !MakeDirectory(dir.c_str())) ok = false;
    if (!WriteBytesToFile(dir + "/" + name, bytes)) ok = false;
  }
};

// Scripts for the script target beside the mutation game's own: the drawing
// opcodes at the frame's edges in both colour modes, and the control flow,
// expressions and data-buffer fields (data buffer 0 holds the input).
const char* const kScriptSeeds[][2] = {
    {"rects",
     "  set_color_mode 0\n"
     "  set_palette 0, 256, rgb(10, 200, 30)\n"
     "  fill_rect 7, -20, -20, 30, 30\n"
     "  grab_area 3, 26, 18, 12, 12\n"
     "  put_grabbed 3, 1, -8, 20\n"
     "  set_color_mode 1\n"
     "  grab_area -1, 0, 0, 32, 24\n"
     "  fill_rect 255, 20, 20, 1000, 1000\n"
     "  refresh_picture_area 0, 1, -5, -5, 20, 20\n"
     "  put_grabbed 3, 255\n"
     "  free_grabbed 255\n"
     "  show_picture 0:4, 0, 0, 0, 0, 1, -20, 10\n"
     "  show_picture 0:7, 0, 0, 0, 0, 1, 28, -4\n"
     "  fill_rect_transition 3, 5, 1, 4, 4, 30, 20, 3\n"
     "  wait_transition\n"
     "  set_screen_size 40, 30\n"
     "  show_picture 0:5, 0, 25, 0, 0, 255\n"
     "  end\n"},
    {"control",
     "  G[0] = 7 / -2 + 7 % -2 * (3 == 3) - (1 ^ 3 | 4 & 5) + (2 && 1) + (0 || 4)\n"
     "  G[1] = G[0] > 2 ? rand(10) : L[3]\n"
     "  F[G[0] & 63] = 1\n"
     "  garr(2, 8, G[1] & 7) = field(0, 4, 1, 0, 0, 4)\n"
     "  gmat(10, 4, 1, 4, 2) += 5\n"
     "  switch G[0]\n"
     "  case 1, one\n"
     "  case -3, one\n"
     "  computed_call G[1] & 1, [one, two]\n"
     "  call two, [1, G[0], 3]\n"
     "  set_default_ref 0, 5, 0\n"
     "  load_data_buffer 0:5, 1, 0\n"
     "  G[3] = field(1, 2, 3, 0, 0, 2) + field(0, 8, 0, 0, 4, 1)\n"
     "  fill_music_names 0, \"one\", 0, 5, 255\n"
     "  arm_interrupt 1, one\n"
     "  set_timer_hook 2, 1\n"
     "  timer_hook_switch 1\n"
     "  wait 1\n"
     "  end\n"
     "one:\n"
     "  G[4]++\n"
     "  return\n"
     "two:\n"
     "  G[5] = A[-1] + A[-2] * A[-3]\n"
     "  return\n"},
    {"machine",
     "  alloc_data_buffer 2, 64, 8\n"
     "  field(2, 8, 1, 0, 0, 4) = 7\n"
     "  field(2, 8, 2, 0, 0, 3) -= 70000\n"
     "  field(2, 8, 3, 0, 2, 2) *= 3\n"
     "  field(2, 8, 4, 0, 0, 1) |= 9\n"
     "  field(2, 8, 0, 1, 0, 0) = \"name\"\n"
     "  field(2, 8, 0, 1, 0, 0) += \"more\"\n"
     "  field(2, 8, 5, 2, 0, 0) = ref(0, 5)\n"
     "  G[7] = field(2, 8, 5, 2, 0, 0) + field(9, 8, 5, 0, 0, 4)\n"
     "  FB[1, 0x81] = 1\n"
     "  F[12] = 0\n"
     "  L[30] /= 0\n"
     "  L[31] = 5 % 0\n"
     "  A[-2] ^= -1\n"
     "  A[3] &= 6\n"
     "  G[8]--\n"
     "  _ = G[7] * 3\n"
     "  garr(0, 4, 9) = 1\n"
     "  gmat(0, 2, -1, 3, 7) = 2\n"
     "  set_flag_bits 255, G[1] + 3, 1\n"
     "  set_flag_bits 1, 0x0F, 2, 0\n"
     "  fill_color_table 0, 0x00ff00, 250, 1, 255\n"
     "  fill_effect_names 130, \"far\", 1, 0, \"a-name-longer-than-thirty-two-bytes\", 0, 9, 255\n"
     "  set_timer 1, 0\n"
     "  wait_timer 1\n"
     "  load_data_buffer 0:9, 3, 0\n"
     "  call_script 0:6, 2, 4\n"
     "  load_script 0:99, 0\n"
     "  run_by_conditions 0:5\n"
     "  load_script 1:0, 0\n"
     "  end\n"},
    {"pictures",
     "  transition_timing 0, 0, 5\n"
     "  show_picture 0:4, 0, 3, 0, 0, 255\n"
     "  show_picture 0:5, 0, 12, 0, 0, 1, 10, 10\n"
     "  load_picture_set 0:5\n"
     "  load_picture_set 0:7\n"
     "  show_set_picture 1, 0, 20, 0, 0, 1, -3, 100\n"
     "  load_palette 0:7, 3\n"
     "  set_color_mode 0\n"
     "  show_set_picture 0, 0, 0, 0, 0, 255\n"
     "  pop_data_buffer 0\n"
     "  show_bmp 0:4, 0, 0, 0, 0, 255\n"
     "  refresh_control 0, 255\n"
     "  fill_rect 4, 0, 0, 20, 20\n"
     "  refresh_control 1, 255\n"
     "  end\n"},
};

// Every opcode once, sixteen to a seed, each followed by operands that read
// as small constant expressions: each handler is reached, and its operand
// reads meet both whole and odd values.
void OpcodeSweepSeeds(Seeds* s) {
  const uint8_t kOperands[] = {6, 2, 0, 0,    0, 0xFF, 6,    0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 6,   9,
                               0, 0, 0, 0xFF, 0, 3,    0xFF, 6,    0x10, 0,    0,    0,    0xFF};
  const int kPerSeed = 16;
  for (int first = 0; first < kOpcodeCount; first += kPerSeed) {
    Bytes code;
    for (int op = first; op < first + kPerSeed && op < kOpcodeCount; op++) {
      code.push_back(static_cast<uint8_t>(op));
      code.push_back(static_cast<uint8_t>(op >> 8));
      code.insert(code.end(), kOperands, kOperands + sizeof kOperands);
    }
    s->Put("script", "opcodes-" + std::to_string(first), code);
  }
}

void ScriptSeeds(Seeds* s, const std::string& gameDir) {
  std::vector<Bytes> scripts;
  if (!ReadGameScripts(gameDir, &scripts)) s->ok = false;
  for (size_t i = 0; i < scripts.size(); i++) {
    s->Put("script", "game-" + std::to_string(i), scripts[i]);
    s->Put("lz", "game-" + std::to_string(i), LzPack(scripts[i]));
  }
  for (const auto& seed : kScriptSeeds) {
    Bytes code;
    std::string error;
    if (!AssembleScript(seed[1], &code, &error)) {
      fprintf(stderr, "mkfuzzseeds: %s: %s\n", seed[0], error.c_str());
      s->ok = false;
      continue;
    }
    s->Put("script", seed[0], code);
    s->Put("lz", seed[0], LzPack(code));
  }
}

// Main packs with the index at offset 0 (the target reads the first byte,
// the group count's low byte here, as its switches: odd turns the cache on).
void PackSeeds(Seeds* s) {
  DemoCanvas picture = MakeCanvas(12, 8, {200, 30, 30});
  // How each seed differs from a sound pack of its groups.
  enum Damage { kSound, kCountsOff, kOddEntries, kCut };
  const struct {
    const char* name;
    int groups;
    Damage damage;
  } kinds[] = {
      {"groups-1", 1, kSound},
      {"groups-2", 2, kSound},
      {"groups-3", 3, kSound},
      {"counts-off", 3, kCountsOff},
      {"odd-entries", 1, kOddEntries},
      {"odd-entries-nocache", 2, kOddEntries},
      {"cut", 3, kCut},
  };
  for (const auto& kind : kinds) {
    ArchivePackWriter arch;
    arch.indexOffset = 0;
    for (int g = 0; g < kind.groups; g++) {
      arch.AddGroup(1024 * (g + 1));
      arch.Add(g, EncodeCanvas(picture, g, 0), g == 1 ? PackStore::Zlib : PackStore::Stored);
      arch.Add(g, std::string("entry of group ") + std::to_string(g), PackStore::Zlib);
      if (kind.damage == kOddEntries) {
        // Empty, shorter than its flag, and a zlib stream cut short.
        arch.AddRawEntry(g, {});
        arch.AddRawEntry(g, {0, 0});
        arch.AddRawEntry(g, {1, 0, 0, 0, 0x78, 0x9c, 0x4b, 0x4c});
      }
    }
    if (kind.damage == kCountsOff) arch.entryCountOverride = arch.EntryCount() + 1;
    ArchivePackImage image;
    if (!arch.Build(&image)) {
      s->ok = false;
      continue;
    }
    if (kind.damage == kCut) image.bytes.resize(image.bytes.size() * 3 / 4);
    s->Put("pack_index", kind.name, image.bytes);
  }
}

// Packed pictures of every kind on both sides, in the stream codes and
// literal only.
void PackedSeeds(Seeds* s) {
  const int w = 9, h = 6;
  Bytes bgr(w * h * 3), bgra(w * h * 4), index(w * h), alpha(w * h);
  for (int i = 0; i < w * h; i++) {
    int x = i % w, y = i / w;
    bgr[i * 3] = bgra[i * 4] = static_cast<uint8_t>(x * 20);
    bgr[i * 3 + 1] = bgra[i * 4 + 1] = static_cast<uint8_t>(y < 3 ? 40 : 200);
    bgr[i * 3 + 2] = bgra[i * 4 + 2] = static_cast<uint8_t>((x + y) & 1 ? 255 : 0);
    bgra[i * 4 + 3] = alpha[i] = static_cast<uint8_t>(x * 30);
    index[i] = static_cast<uint8_t>(x < 4 ? 1 : 2 + y % 2);
  }
  uint8_t palette[4 * 3] = {0, 0, 0, 250, 40, 40, 40, 250, 40, 250, 250, 250};
  for (PackedKind kind :
       {PackedKind::CB, PackedKind::CC, PackedKind::CF, PackedKind::CT, PackedKind::CX}) {
    PackedPictureSource source;
    source.kind = kind;
    source.x = 3;
    source.y = 2;
    source.width = w;
    source.height = h;
    bool indexed = kind == PackedKind::CB || kind == PackedKind::CC;
    source.pixels = indexed ? index.data() : kind == PackedKind::CX ? bgra.data() : bgr.data();
    source.alpha = alpha.data();
    source.paletteRgb = palette;
    source.paletteCount = 4;
    for (PackedSide side : {PackedSide::Library, PackedSide::Show})
      for (bool literal : {false, true}) {
        std::string name = std::string(PackedKindTag(kind)) +
                           (side == PackedSide::Show ? "-show" : "-library") +
                           (literal ? "-literal" : "");
        s->Put("packed", name, EncodePackedPicture(source, side, literal));
      }
  }
}

// Frame movies of small show-side pictures of three kinds: whole, with a
// frame buffer too small for the last frame, and claiming more frames than
// they hold.
void FrameMovieSeeds(Seeds* s) {
  const int w = 8, h = 6;
  Bytes index(w * h), bgr(w * h * 3), bgra(w * h * 4);
  uint8_t palette[2 * 3] = {0, 0, 0, 250, 200, 40};
  FrameMovieSource movie;
  for (int f = 0; f < 6; f++) {
    for (int i = 0; i < w * h; i++) {
      index[i] = static_cast<uint8_t>((i + f) & 1);
      bgr[i * 3] = bgra[i * 4] = static_cast<uint8_t>(i * 5 + f * 40);
      bgr[i * 3 + 1] = bgra[i * 4 + 1] = static_cast<uint8_t>(f * 30);
      bgr[i * 3 + 2] = bgra[i * 4 + 2] = static_cast<uint8_t>(200 - i);
      bgra[i * 4 + 3] = static_cast<uint8_t>(i * 5);
    }
    PackedPictureSource source;
    source.kind = f % 3 == 0 ? PackedKind::CF : f % 3 == 1 ? PackedKind::CX : PackedKind::CB;
    source.width = w;
    source.height = h;
    source.pixels = source.kind == PackedKind::CF   ? bgr.data()
                    : source.kind == PackedKind::CX ? bgra.data()
                                                    : index.data();
    source.paletteRgb = palette;
    source.paletteCount = 2;
    movie.frames.push_back(EncodePackedPicture(source, PackedSide::Show, false));
  }
  s->Put("frame_movie", "six-frames", WriteFrameMovie(movie));
  FrameMovieSource shortBuffer = movie;
  Bytes whole = WriteFrameMovie(movie);
  shortBuffer.bufferSize = int64_t(whole.size() - kFrameMovieHeaderSize) - 3;
  s->Put("frame_movie", "short-buffer", WriteFrameMovie(shortBuffer));
  FrameMovieSource moreFrames = movie;
  moreFrames.frameCount = 9;
  s->Put("frame_movie", "more-frames-claimed", WriteFrameMovie(moreFrames));
}

// "C3" meshes: the demo's kite (a textured batch and a solid one), a grid
// whose texture index names no texture, three batches (one disabled, one
// empty), and damaged kites: a vertex index of n, a batch count past the
// entry.
void MeshSeeds(Seeds* s) {
  const Bytes kite = DemoKiteMesh();
  s->Put("mesh", "kite", kite);
  MeshSource grid;
  for (int r = 0; r <= 4; r++)
    for (int c = 0; c <= 4; c++)
      grid.vertices.push_back(MakeMeshVertex(c * 200.0f - 400, r * 200.0f - 400, (r + c) * 10.0f));
  MeshSourceBatch cells;
  cells.textureIndex = 3;
  const float su[3] = {0, 8, 8}, sv[3] = {0, 0, 8};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      const int32_t a = r * 5 + c;
      cells.triangles.push_back(MakeMeshTriangle(a, a + 1, a + 6, su, sv, 8));
      cells.triangles.push_back(MakeMeshTriangle(a, a + 6, a + 5, su, sv, 8));
    }
  grid.batches = {cells};
  s->Put("mesh", "grid", WriteMeshEntry(grid));
  MeshSourceBatch off = cells, empty;
  off.enabled = 0;
  off.depthBiasFlag = 1;
  grid.batches = {cells, off, empty};
  s->Put("mesh", "three-batches", WriteMeshEntry(grid));
  // The kite has 7 vertices and 2 batches; its first triangle follows the
  // batch table.
  const size_t batchCountAt = 6 + 7 * kMeshVertexSize;
  const size_t firstIndexAt = batchCountAt + 4 + 2 * kMeshBatchSize + 4;
  Bytes badIndex = kite;
  StoreLe32(&badIndex[firstIndexAt], 7);
  s->Put("mesh", "bad-index", badIndex);
  Bytes badCount = kite;
  StoreLe32(&badCount[batchCountAt], 1000);
  s->Put("mesh", "bad-batch-count", badCount);
}

// BMP files of 8 and 24 bits as the engine's screenshots write them (a
// 32-bit picture is written as 24 bits).
void BmpSeeds(Seeds* s, const std::string& work) {
  for (int type : {1, 3}) {
    Surface* surface = CreateSurface(type, 7, 5);
    if (!surface) {
      s->ok = false;
      continue;
    }
    for (int i = 0; i < 7 * 5 * type; i++) surface->pixels[i] = static_cast<uint8_t>(i * 37);
    std::string path = work + "/seed.bmp";
    std::string bytes;
    if (SaveBmp(nullptr, path.c_str(), surface) != 0 || !ReadWholeFile(path.c_str(), &bytes))
      s->ok = false;
    FreeSurface(surface);
    std::string bits = "bits-" + std::to_string(type * 8);
    Bytes file(bytes.begin(), bytes.end());
    s->Put("bmp", bits, file);
    if (file.size() < kBmpFileHeaderSize + kBmpInfoHeaderSize) continue;
    // The same file stored top-down, and cut short.
    Bytes topDown = file;
    StoreLe32(&topDown[22], static_cast<uint32_t>(-5));
    s->Put("bmp", bits + "-top-down", topDown);
    s->Put("bmp", bits + "-cut", Bytes(file.begin(), file.begin() + file.size() * 2 / 3));
    // A longer information header (124 bytes, what current tools write):
    // the colour table and the pixels move along with it.
    const size_t kLongHeader = 124, grow = kLongHeader - kBmpInfoHeaderSize;
    Bytes longer = file;
    longer.insert(longer.begin() + kBmpFileHeaderSize + kBmpInfoHeaderSize, grow, 0);
    StoreLe32(&longer[2], static_cast<uint32_t>(longer.size()));
    StoreLe32(&longer[10], LoadLe32(&file[10]) + static_cast<uint32_t>(grow));
    StoreLe32(&longer[14], kLongHeader);
    s->Put("bmp", bits + "-header-124", longer);
  }
}

void ContainerSeeds(Seeds* s) {
  // Tile sheets of 1 and 4 bytes a pixel, a part set, a motion clip.
  // Two tiles across and three down, of 4 x 3 pixels, at 4 bytes a pixel
  // at most.
  Bytes picture(2 * 4 * 3 * 3 * 4), palette(1024);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = static_cast<uint8_t>(i * 11);
  for (size_t i = 0; i < palette.size(); i++) palette[i] = static_cast<uint8_t>(i);
  s->Put("tiles", "sheet-8", WriteTileSheet(1, 2, 3, 4, 3, picture.data(), palette.data()));
  s->Put("tiles", "sheet-32", WriteTileSheet(4, 2, 3, 4, 3, picture.data(), nullptr));
  PartSetEntrySource entry;
  entry.parts[0] = {1, 2, 4, 3, picture.data()};
  entry.parts[1] = {0, 0, 2, 2, picture.data()};
  s->Put("tiles", "parts", WritePartSet({entry, entry}));
  s->Put("tiles", "clip", WriteMotionClip(1, {Bytes(12, 7), Bytes(30, 1)}));
  // Photoshop files: plain and PackBits, grey and RGB, with layers.
  PsdSource psd;
  psd.width = 6;
  psd.height = 4;
  psd.planes.assign(3, Bytes(24, 90));
  s->Put("psd", "rgb", WritePsd(psd));
  psd.packBits = true;
  PsdLayerSource layer;
  layer.name = "layer";
  layer.bottom = 3;
  layer.right = 4;
  layer.ids = {-1, 0, 1, 2};
  layer.planes.assign(4, Bytes(12, 200));
  psd.layers = {layer, layer};
  psd.layers[1].section = 1;
  s->Put("psd", "rgb-layers-packbits", WritePsd(psd));
  psd.mode = 1;
  psd.planes.resize(1);
  psd.layers.clear();
  s->Put("psd", "grey-packbits", WritePsd(psd));
}

void SoundSeeds(Seeds* s) {
  std::vector<int16_t> tone = ToneSamples16(2, 22050, 600, 440, 0.5);
  std::vector<int16_t> mono = ToneSamples16(1, 11025, 300, 220, 0.5);
  Bytes eight(300);
  for (size_t i = 0; i < eight.size(); i++)
    eight[i] = static_cast<uint8_t>(128 + 100 * std::sin(i * 0.2));
  const std::pair<const char*, Bytes> waves[] = {
      {"pcm16-stereo", WritePcmWave(2, 22050, 16, Pcm16Bytes(tone))},
      {"pcm16-mono", WritePcmWave(1, 11025, 16, Pcm16Bytes(mono))},
      {"pcm8-mono", WritePcmWave(1, 8000, 8, eight)},
      {"adpcm-stereo", EncodeMsAdpcmWave(tone, 2, 22050, 512)},
      {"adpcm-mono", EncodeMsAdpcmWave(mono, 1, 11025, 256)},
  };
  for (const auto& w : waves) {
    s->Put("wave", w.first, w.second);
    s->Put("wavefile", w.first, w.second);
  }
  // The first byte chooses: bit 0 damages the image by the rest, bit 1
  // seeks.
  Bytes ogg = EncodeOggVorbis(ToneSamples(1, 8000, 2000, 300, 0.4), 1, 8000, 0.0f);
  for (uint8_t mode : {0, 2}) {
    Bytes seed{mode};
    seed.insert(seed.end(), ogg.begin(), ogg.end());
    s->Put("ogg", "tone-" + std::to_string(mode), seed);
  }
  // Songs, one with a real-time byte and a meta event between notes under
  // running status.
  s->Put("midi", "tune", SmfTune(3));
  s->Put("midi", "dense", SmfDenseSong(1));
  SmfTrack odd = SmfTuneTrack(2);
  odd.events.push_back({kSmfTuneDivision / 2, {0xF8}});
  odd.events.push_back({kSmfTuneDivision / 2, {0xFF, 0x01, 1, 'a'}});
  odd.events.push_back({kSmfTuneDivision, {62, 0}});
  s->Put("midi", "odd-events", WriteSmf({odd, odd}, kSmfTuneDivision, 1));
}

// Update files (a header and its listed files) and install settings files.
void UpdaterSeeds(Seeds* s) {
  UpdateFileHeader header = MakeUpdateHeader("ゲーム", "GAME", 100, 101);
  s->Put("update_head", "one-file",
         UpdateFileBytes(header, {MakeUpdateEntry("", "ArchPac.Dat", 0x1234, 0x5678)}));
  // Listed paths of every shape the check meets: plain, in a folder, up
  // and out, absolute, with the other separator, fields filled whole.
  std::vector<UpdateFileEntry> paths = {
      MakeUpdateEntry("", "ScnPac.Dat", 1, 2),
      MakeUpdateEntry("Data\\", "voice0.dat", 3, 4),
      MakeUpdateEntry("..\\", "x.dat", 5, 6),
      MakeUpdateEntry("\\abs\\", "y.dat", 7, 8),
      MakeUpdateEntry("a/b\\", "..", 9, 10),
      MakeUpdateEntry("C:\\", "z.dat", 11, 12),
      MakeUpdateEntry("", "c:z.dat", 11, 12),
      MakeUpdateEntry("1:\\...\\", "..a", 11, 12),
      MakeUpdateEntry("", "x", 11, 12),
      MakeUpdateEntry("_:\\", "x", 11, 12),
      MakeUpdateEntry("~:\\", "x", 11, 12),
      MakeUpdateEntry("d\\..\\..\\", "", 13, 14),
      MakeUpdateEntry(std::string(36, 'S').c_str(), std::string(32, 'N').c_str(), 15, 16),
  };
  Bytes many = UpdateFileBytes(header, paths, Bytes(64, 0x5a));
  s->Put("update_head", "paths", many);
  s->Put("update_head", "no-files", UpdateFileBytes(header, {}));
  // Cut inside the records (the count names more than the file holds),
  // inside the count and inside the header.
  for (size_t size : {kUpdateHeaderSize + kUpdateCountSize + 2 * kUpdateEntrySize + 10,
                      kUpdateHeaderSize + 2, kUpdateHeaderSize / 2, 0u}) {
    many.resize(size);
    s->Put("update_head", "cut-" + std::to_string(size), many);
  }
  // Whole updates for the application: a pack rebuild with every op, a
  // cache rebuild, voices from the old index and from the install
  // container (odd fromVersion), new files; and one cut in its sections.
  auto text = [](const char* t) { return Bytes(t, t + strlen(t)); };
  UpdateBody pack;
  pack.archive = UpdateArchive::Pack;
  pack.packOps = {PackCopy(10, 20, 0), PackWrite(20, text("new bytes")), PackCopy(0, 8, 29),
                  UpdatePackOp{7, 0, 0, 0, {}}};
  pack.finalTarget = 37;
  pack.finalData = text("end");
  pack.voice = true;
  pack.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpInsert, text("clip X")}, {1, text("clip Y")}};
  pack.newFiles = {{"data\\", "x.txt", text("new x")}, {"sub\\", "n.txt", text("n")}};
  Bytes packUpdate =
      UpdateFileBytes(header, {MakeUpdateEntry("data\\", "x.txt", 0, 0)}, UpdateBodyBytes(pack));
  s->Put("update_apply", "pack", packUpdate);
  packUpdate.resize(packUpdate.size() - 5);
  s->Put("update_apply", "pack-cut", packUpdate);
  UpdateFileHeader cacheHeader = MakeUpdateHeader("ゲーム", "GAME", 101, 102);
  cacheHeader.cacheFlag = 1;
  UpdateBody cache;
  cache.archive = UpdateArchive::Cache;
  cache.cacheEntries = 4;
  cache.cachePayloads = {{1, text("payload one")}, {3, text("three")}, {1, text("again")}};
  cache.voice = true;
  cache.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpKeep, {}}, {kVoiceOpKeep, {}}};
  cache.newFiles = {{"", "GAME.idf", text("listed")}};
  s->Put("update_apply", "cache-container",
         UpdateFileBytes(cacheHeader, {}, UpdateBodyBytes(cache)));
  const char* const settings[][2] = {
      {"game", "[GAME]\r\nInstDIR=C:\\Games\\Vantor\r\nVerson=100\r\nVoice=1\r\nVoiceCD=0\r\n"},
      {"two-sections", "[OTHER]\nVerson=7\n\n[GAME]\nVerson = 100 \nInstDIR=/games/v\n; note\n"},
  };
  for (const auto& text : settings)
    s->Put("install_settings", text[0], Bytes(text[1], text[1] + strlen(text[1])));
}

}  // namespace

// Settings files: a new one, one with flags and globals, one cut inside the
// header, one with a wrong check byte.
void EnvSeeds(Seeds* s) {
  EnvHeader header = DefaultEnvHeader(EnvHeader{});
  auto file = [&](const Bytes& plain) {
    Bytes bytes;
    ByteWriter out(&bytes);
    WriteRecord(out, header);
    for (size_t i = 0; i < plain.size(); i++) out.U8(plain[i] ^ EnvMaskByte(i));
    out.U8(EnvCheckByte(plain.data(), plain.size()));
    return bytes;
  };
  const size_t length =
      size_t(kFuzzEnvFlagBytes) - size_t(kEnvFirstFlagByte) + 4 * size_t(kFuzzEnvTotal);
  s->Put("env_file", "new", file(Bytes(length, 0)));
  Bytes plain(length);
  for (size_t i = 0; i < length; i++) plain[i] = uint8_t(i * 37 + 5);
  Bytes full = file(plain);
  s->Put("env_file", "values", full);
  s->Put("env_file", "cut-header", Bytes(full.begin(), full.begin() + 150));
  full.back() ^= 0x40;
  s->Put("env_file", "bad-check", full);
}

// Save files: a whole one with slot 1 written (thumbnail and greyscale), one
// cut inside slot 1, one whose slot 1 names 17 scenes.
void SaveSeeds(Seeds* s) {
  const SaveLayout& l = kFuzzSaveLayout;
  uint64_t size = SaveSlotBytes(l);
  Bytes bytes(size * kSaveSlotCount, 0);
  SaveSlotHeader h{};
  h.used = 1;
  h.scriptGrp = 3;
  h.localBase = 128;
  h.sceneDepth = 2;
  h.time = SaveTime{2001, 2, 3, 4, 5};
  Bytes slot;
  ByteWriter out(&slot);
  WriteRecord(out, h);
  Bytes variables(l.variableBytes);
  for (size_t i = 0; i < variables.size(); i++) variables[i] = uint8_t(i + 1);
  ScrambleVariables(variables.data(), variables.size(), l.flagBitCount, l.globalCount);
  out.Bytes(variables.data(), variables.size());
  for (int i = 0; i < kSaveStringSlots * kSaveStringUnits; i++)
    out.U16(i % kSaveStringUnits < 3 ? 0x3042 : 0);
  for (uint32_t i = 0; i < l.thumbnailBytes + l.greyscaleBytes; i++) out.U8(uint8_t(i * 3));
  std::copy(slot.begin(), slot.end(), bytes.begin() + size);
  s->Put("save_file", "slot1", bytes);
  s->Put("save_file", "cut", Bytes(bytes.begin(), bytes.begin() + size + 1500));
  StoreLe32(&bytes[size + 220], 17);
  s->Put("save_file", "deep-scenes", bytes);
}

bool WriteFuzzSeeds(const std::string& root, std::string* error) {
  Seeds s;
  s.root = root;
  // The mutation game (in the small form) is what the script target plays;
  // its scripts are seeds. It is made in a folder of its own, removed again.
  char tmpl[] = "/tmp/vantor-fuzzseeds-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) {
    if (error) *error = "cannot make a temporary folder";
    return false;
  }
  std::string game = made;
  bool ok = WriteMutationGame(game, error, MutationGameSize::Small);
  if (ok) {
    ScriptSeeds(&s, game);
    OpcodeSweepSeeds(&s);
    PackSeeds(&s);
    PackedSeeds(&s);
    FrameMovieSeeds(&s);
    MeshSeeds(&s);
    BmpSeeds(&s, game);
    ContainerSeeds(&s);
    SoundSeeds(&s);
    UpdaterSeeds(&s);
    EnvSeeds(&s);
    SaveSeeds(&s);
    if (!s.ok && error) *error = "cannot make or write every seed under " + root;
    ok = s.ok;
  }
  std::error_code ignored;
  std::filesystem::remove_all(game, ignored);
  return ok;
}

int MkfuzzseedsMain(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    bool help = argc == 2 && strcmp(argv[1], "--help") == 0;
    fputs(
        "usage: mkfuzzseeds DIR\n"
        "Writes the seed corpora of the fuzz targets as DIR/<target>/<name>\n"
        "(tests/fuzz/corpus in the source tree); DIR must exist.\n",
        help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::string error;
  if (!WriteFuzzSeeds(argv[1], &error)) {
    fprintf(stderr, "mkfuzzseeds: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
