; Wait for a click and its release; the result word is the click state
; after the release.
  L[0] = 99
  wait_click_release
  L[20] = L[0] + 1
  end
