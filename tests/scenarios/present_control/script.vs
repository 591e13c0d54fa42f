; Presentation held back and then flushed by opcode 42; skipping drops a
; picture's transition.
  refresh_control 0, 255                      ; collect from here on
  show_picture 0:4, 0, 0, 0, 0, 1, 10, 10     ; 20 x 10: not shown yet
  wait 10
  refresh_control 1, 255                      ; shows what was collected
  wait 10
  L[10] = 1
  set_skip_permission 1                       ; read before, skipping allowed
  show_picture 0:4, 0, 30, 0, 0, 1, 50, 10    ; no transition while skipping
  L[20] = L[0]
  end
