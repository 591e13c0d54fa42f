; A missing entry and an entry that is no picture: each reports in a box and
; draws nothing; the script goes on.
  show_picture 0:9, 0, 0, 0, 0, 255
  show_picture 0:4, 0, 0, 0, 0, 1, 0, 0
  L[20] = 1
  end
