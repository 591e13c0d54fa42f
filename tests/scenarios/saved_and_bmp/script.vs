; A picture drawn into the saved buffer, brought to the screen by its
; rectangle; a BMP picture centred; a fill over part of it.
  show_picture 0:4, 1, 0, 0, 0, 1, 30, 30      ; saved buffer only
  refresh_picture_area 0, 255                  ; the last picture's rectangle
  show_bmp 0:5, 0, 0, 0, 0, 1, -1, -1          ; 40 x 20 BMP centred: (140, 110)
  fill_rect_transition 0, 0, 0, 1, 170, 120, 10, 10
  end
