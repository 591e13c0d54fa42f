; The picture set: entries pushed on the data-buffer stack and shown by
; their index with the show's own operands; an index past the set ends the
; game after its box.
  load_picture_set 0:4                        ; index 0: yellow 20 x 10
  load_picture_set 0:5                        ; index 1: white 10 x 10
  show_set_picture 1, 0, 0, 0, 0, 1, 30, 40
  show_set_picture 0, 0, 0, 0, 0, 1, 60, 40
  pop_data_buffer 255                         ; drops index 1
  L[20] = 1
  show_set_picture 1, 0, 0, 0, 0, 1, 90, 40   ; past the set
  L[21] = 1                                   ; not reached
  end
