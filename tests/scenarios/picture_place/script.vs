; Pictures at their own place, centred, half centred, into the saved buffer
; only, and with a transition asked for while the effects level is 0.
  show_picture 0:4, 0, 0, 0, 0, 1, -1, -1    ; 40 x 20 centred: (140, 110)
  show_picture 0:5, 0, 0, 0, 0, 255          ; 20 x 10 at its own place (250, 200)
  show_picture 0:6, 0, 0, 0, 0, 1, 5, -1     ; 10 x 10 at x 5, centred down: (5, 115)
  show_picture 0:7, 1, 0, 0, 0, 1, 20, 20    ; target 1: the saved buffer only
  L[9] = 0
  show_picture 0:6, 0, 30, 0, 0, 1, 60, 20   ; no effects: shown at once
  wait_transition
  L[9] = 2
  show_picture 0:6, 0, 30, 0, 0, 1, 80, 20   ; a crossfade, waited for
  wait_transition
  end
