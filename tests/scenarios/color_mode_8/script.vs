; The 8-bit colour mode: palette entries set by the script colour the
; fills; a range reaching past the palette stops at entry 255.
  set_color_mode 0
  set_palette 7, 1, rgb(200, 100, 50)
  set_palette 250, 10, rgb(1, 2, 3)
  fill_rect 7, 10, 10, 20, 20
  fill_rect 255, 40, 10, 20, 20
  end
