; Music, an effect, voices and the levels through the real program. The
; game folder holds songS.Mid (2 s), se.wav, bgm.wav (2 s, looping from
; 1000 ms) and the voice archives (voice 0 an Ogg clip in voice10.dat,
; voice 1 a 1.5 s WAVE in voice1.dat).
  fill_music_names 0, "BGM.wav", 0, 1000, 1, "Song", 1, 255
  fill_effect_names 0, "se", 1, 255
  wait 50                   ; half a second of silence first
; The song, once, and a wait for its end.
  load_music 1
  play_music 0
  wait_midi
  music_ended
  L[20] = L[0]
; An effect, and a voice waited for: floor(1.5) + 1 = 2 s.
  play_effect 0, 2, 0
  play_voice 1, 0, 1
  play_voice 0, 0, 0
; The wave music loops past its end from its loop point; the menu's volume
; dialog (input.txt) sets the music level while it plays.
  load_music 0
  play_music 1
  wait 300
  read_volume 1
  L[21] = L[0]
  stop_music
  free_music
  end
