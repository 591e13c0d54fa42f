; Screen-rectangle slots: a grab clipped to the frame, put back elsewhere
; (and through the saved buffer) and at its own place, freed; a slot never
; taken only skips its operands; a slot taken twice ends the game after its
; box.
  show_picture 0:4, 0, 0, 0, 0, 1, 0, 0       ; 40 x 20 marked picture at (0, 0)
  grab_area 3, -10, -5, 30, 15                ; kept: (0, 0) 20 x 10
  put_grabbed 3, 1, 100, 100                  ; the kept part at (110, 105)
  grab_area -1, 100, 100, 20, 10              ; slot -1: into the saved buffer
  fill_rect 0, 100, 100, 20, 10               ; black over it
  refresh_picture_area 0, 1, 100, 100, 20, 10 ; and back from the saved buffer
  fill_rect 0, 0, 0, 40, 20                   ; black over the picture
  put_grabbed 3, 255                          ; back at (0, 0)
  free_grabbed 0, 3
  put_grabbed 3, 1, 200, 100                  ; freed: nothing
  put_grabbed 7, 1, 150, 150                  ; never taken: nothing
  free_grabbed 0, 300                         ; outside the table: nothing
  grab_area 200, 0, 0, 5, 5                   ; 200 stands for slot 0
  grab_area 0, 0, 0, 5, 5                     ; taken: the game ends
  L[20] = 1                                   ; not reached
  end
