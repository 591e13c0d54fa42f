; Music named while it is switched off (system word 8 = 0) plays when it is
; switched on and played: the wave music, then the song. The game folder
; holds songS.Mid (2 s) and bgm.wav (2 s).
  fill_music_names 0, "BGM.wav", 0, 1000, 1, "Song", 1, 255
  L[8] = 0
  load_music 0
  L[8] = 1
  play_music 0
  wait 100
  stop_music
  free_music
  L[8] = 0
  load_music 1
  L[8] = 1
  play_music 0
  wait_midi
  free_music
  end
