; Music from the CD (system word 11 = 3), which is the game's track files:
; Track01.ogg in the game folder, TRACK02.WAV and track03.wav in its "CD"
; folder, half a second each. Track 2 plays to its end (opcode 168 waits
; for MIDI only: the script waits on); track 1, named by a wave music's
; row, loops until the music is stopped and closed.
  fill_music_names 0, "BGM.wav", 0, 0, 1, "Song", 1, 255
  L[11] = 3
  set_cd_track 2
  load_music 1
  play_music 0
  wait_midi
  wait 600
  music_ended
  L[20] = L[0]
  set_cd_track 1
  load_music 0
  play_music 1
  wait 100
  stop_music
  music_ended
  L[21] = L[0]
  free_music
  end
