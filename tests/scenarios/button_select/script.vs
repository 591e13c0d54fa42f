; Buttons from their opcodes over a picture: an image face and a colour
; face, three buttons. The select loop starts on button 20 (the pointer
; follows it); the pointer moves onto button 10 and clicks it: the pressed
; face shows for 500 ms in mode 20, and the id in system word 0 branches the
; script.
  show_picture 0:4, 0, 0, 0, 0, 255
  grab_area -1, 0, 0, 320, 240          ; the faces blend over this copy
  add_button_face 0, 0:5
  add_button_face 255, 12, 64, 24
  add_button 10, 0, 0, 40, 100
  add_button 20, 0, 0, 140, 100
  add_button 30, 0, 1, 240, 100
  L[13] = 1                             ; mouse follow: the initial id counts
  select_button 1, 1, 0, 20
  G[0] = L[0]
  if L[0] == 10, other                  ; "if" jumps when false
  G[1] = 100
  end
other:
  G[1] = 200
  end
