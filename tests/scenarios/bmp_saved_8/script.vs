; The 8-bit colour mode: a BMP picture for target 2 goes into the saved
; buffer only, and its rectangle brought over from there shows it.
  set_color_mode 0
  show_bmp 0:4, 2, 1, 0, 1, 1, 10, 10         ; transition 1 applies its palette
  refresh_picture_area 0, 255                 ; the last picture's rectangle
  end
