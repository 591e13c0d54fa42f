; Rectangles and places at the limits of the 32-bit range: each opcode keeps
; what lies on the frame and draws nothing else; no sum wraps into view.
  show_picture 0:4, 0, 0, 0, 0, 1, 0, 0                      ; 40 x 20 marked picture at (0, 0)
  grab_area 0, -50, 0, -2147483628, 10                      ; a size below the lower limit
  grab_area 1, -2147483600, 0, 2147483647, 10               ; ends at x 47: kept from (0, 0)
  grab_area 2, -2147483648, -2147483648, 2147483647, 2147483647  ; ends at -1: nothing
  grab_area 3, 2147483647, 2147483647, 2147483647, 2147483647
  grab_area -1, -2147483648, 0, -1, 2147483647              ; into the saved buffer: nothing
  put_grabbed 0, 1, 2147483647, -2147483648
  put_grabbed 1, 1, -2147483600, 100                        ; the kept part at (0, 100)
  put_grabbed 2, 1, -2147483648, -2147483648
  put_grabbed 3, 255
  refresh_picture_area 0, 1, 2147483600, 0, 2147483647, 10
  refresh_picture_area 5, 1, -2147483648, -2147483648, 2147483647, 2147483647
  fill_rect 0, -2147483648, -2147483648, 2147483647, 2147483647
  fill_rect 0, 2147483647, 0, 2147483647, 10
  fill_rect_transition 5, 0, 1, 1, -2147483648, 0, -2147483648, 10
  show_picture 0:4, 0, 0, 0, 0, 1, 2147483647, -2147483648
  show_picture 0:4, 0, 5, 0, 0, 1, -2147483640, 100         ; a transition over nothing
  show_picture 0:4, 2, 0, 0, 0, 1, -2147483648, 2147483647
  set_present_offset -2147483648, 2147483647
  refresh_control 0, 255                                    ; collect from here on
  show_picture 0:4, 0, 0, 0, 0, 1, 200, 0
  refresh_control 1, 0, 0, 0, -2147483648, -2147483648, 2147483647, 2147483647
  set_present_offset 0, 0
  refresh_control 1, 0, 0, 0, 2147483647, 0, -2147483648, 240  ; right edge left of the left: nothing
  refresh_control 1, 0, 0, 0, 0, 0, 320, 240                   ; the whole frame
  L[20] = 1
  end
