; Palette entries from a pack entry become the colour table of 24-bit
; fills; entries that would land outside 0-255 are dropped.
  load_palette 0:4, 5          ; file entries 0-3 to palette 5-8
  load_palette 0:4, 254        ; only 254 and 255
  load_palette 0:4, -2         ; only 0 and 1 (file entries 2 and 3)
  fill_rect 7, 10, 10, 20, 20  ; file entry 2
  fill_rect 1, 40, 10, 20, 20  ; file entry 3
  fill_rect 6, 70, 10, 20, 20  ; file entry 1
  end
