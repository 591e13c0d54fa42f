; Timed waits end at their deadline; a click (no buttons shown) does not end
; one early. A wait from a noted time already past ends at once.
  wait 50                   ; 500 ms; the click at 300 ms does not end it
  note_time
  wait 10
  wait_from_noted 5         ; due 50 ms after the note, 100 ms ago
  L[20] = L[0]              ; how late: about 50
  set_timer 3, 20
  wait_timer 3              ; 200 ms after set_timer
  end
