; The menu's restart and quit, each answered No and then Yes. A restart runs
; the first scenario again with the flags and globals cleared and the local
; and system words kept: the run counter in L[20] reaches 2, G[7] only 1.
  L[20] += 1
  G[7] += 1
  F[5] = 1
loop:
  wait 10
  goto loop
