// Dear ImGui's draw lists through an SDL renderer. Debian ships the library
// without an object for its SDL renderer backend, and the glue is small: each
// draw command is a clipped run of textured, coloured triangles, which
// SDL_RenderGeometryRaw takes as they stand (ImGui's packed colour is the
// bytes red, green, blue, alpha, as SDL_Color is).
#include <SDL.h>
#include <imgui.h>

#include <algorithm>

#include "platform/sdl/sdl.h"

static_assert(sizeof(ImDrawIdx) == 2 || sizeof(ImDrawIdx) == 4);

void SdlImGuiRender(SDL_Renderer* renderer, const ImDrawData* data) {
  SDL_Rect oldClip;
  bool clipped = SDL_RenderIsClipEnabled(renderer);
  SDL_RenderGetClipRect(renderer, &oldClip);
  ImVec2 origin = data->DisplayPos;
  for (int n = 0; n < data->CmdListsCount; n++) {
    const ImDrawList* list = data->CmdLists[n];
    const ImDrawVert* vertices = list->VtxBuffer.Data;
    const ImDrawIdx* indices = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // The toolkit sets no callbacks; a reset of the render state needs
      // nothing here, since every command sets all it uses.
      if (cmd.UserCallback) continue;
      int x0 = static_cast<int>(std::max(0.0f, cmd.ClipRect.x - origin.x));
      int y0 = static_cast<int>(std::max(0.0f, cmd.ClipRect.y - origin.y));
      int x1 = static_cast<int>(std::min(data->DisplaySize.x, cmd.ClipRect.z - origin.x));
      int y1 = static_cast<int>(std::min(data->DisplaySize.y, cmd.ClipRect.w - origin.y));
      if (x1 <= x0 || y1 <= y0) continue;
      SDL_Rect clip = {x0, y0, x1 - x0, y1 - y0};
      SDL_RenderSetClipRect(renderer, &clip);
      const ImDrawVert* first = vertices + cmd.VtxOffset;
      SDL_RenderGeometryRaw(
          renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), &first->pos.x, sizeof(ImDrawVert),
          reinterpret_cast<const SDL_Color*>(&first->col), sizeof(ImDrawVert), &first->uv.x,
          sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
          indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
    }
  }
  SDL_RenderSetClipRect(renderer, clipped ? &oldClip : nullptr);
}

SDL_Texture* SdlImGuiFontTexture(SDL_Renderer* renderer, ImFontAtlas* atlas) {
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
  if (!pixels) return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, pixels, w * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // The glyphs lie on whole pixels: no filtering to blur them.
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  atlas->SetTexID(texture);
  return texture;
}
