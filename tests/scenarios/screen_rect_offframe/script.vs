; A grab wholly off the frame still takes its slot: putting it back draws
; nothing, and taking the slot again ends the game after its box.
  grab_area 5, -50, -50, 20, 20
  put_grabbed 5, 1, 10, 10
  grab_area 5, 0, 0, 5, 5
  L[20] = 1                                   ; not reached
  end
